/*
 * Runs a whole character module in software and answers questions about its glass. Pin changes
 * come in through OnPins or through ProgramSide, which sets the core's registers first, and meet
 * in Take; it traces them, tells the pin listener, runs the core and notifies once if something
 * changed. A program's reads go to the core without passing Take. The public methods read what
 * these steps leave in Parts: a row of the glass is mapped to its controller and to a row of the
 * shared viewport, and codes, glyphs and fonts follow from that controller's state.
 */
#include "module/EmulatedModule.h"

#include "module/CableAdvice.h"
#include "module/CableLines.h"
#include "module/EmulatedPort.h"
#include "module/ModuleCore.h"
#include "module/PinTrace.h"
#include "module/PrintedCharacter.h"

#include <algorithm>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

namespace veldrin::module {

namespace {

constexpr int LinesPerController = 2;

[[noreturn]] void RefuseRow(int row, int lines) {
    throw std::invalid_argument("The module has rows 0 to " + std::to_string(lines - 1) + "; row " +
                                std::to_string(row) + " does not exist.");
}

// Asked at every change by the readers of the glass: the message is made
// apart, only for a row that does not exist.
inline void CheckRow(int row, int lines) {
    if (row < 0 || row >= lines) [[unlikely]] {
        RefuseRow(row, lines);
    }
}

// Runs as the first member of Parts is set, so options that cannot work throw before the viewport
// and the core are made from them.
ModuleOptions Checked(ModuleOptions options) {
    if (!IsValidOscillator(options.oscillatorKhz)) {
        throw std::invalid_argument("An oscillator of " + std::to_string(options.oscillatorKhz) +
                                    " kHz is outside what HD44780 modules run at; choose " +
                                    std::to_string(LowestOscillatorKhz) + "-" +
                                    std::to_string(HighestOscillatorKhz) + " kHz.");
    }
    if (IsTwoControllerSize(options.columns, options.lines) && !options.wiring.HasSecondEnable()) {
        const std::string lines = std::to_string(options.lines);
        throw std::invalid_argument("A module of " + std::to_string(options.columns) + "x" + lines +
                                    " characters has two controllers and needs a wiring with a "
                                    "second E (E2); " +
                                    lines + " only with " +
                                    ListOf(WidthsOf(options.lines), ", ", " or ") +
                                    " columns on a single controller.");
    }
    if (options.faults.size() > MostFaults) {
        throw std::invalid_argument("A module has at most " + std::to_string(MostFaults) +
                                    " faults at once; " + std::to_string(options.faults.size()) +
                                    " were given.");
    }
    return options;
}

// Each controller's share of the glass.
DdramViewport ViewportFor(const ModuleOptions& options) {
    if (IsTwoControllerSize(options.columns, options.lines)) {
        // The second controller has no viewport of its own: RowWithin brings its rows back to 0
        // and 1, and Cursor adds the difference again.
        return {options.columns, LinesPerController};
    }
    return {options.columns, options.lines, options.splitLine};
}

} // namespace

// The layers in the order a port write passes through them: the port turns
// registers into pins, the cable (wiring) pins into module lines, the faulty
// wires (where the module has a fault) into what the controllers take, and
// each controller's bus interface judges the timing and runs what it takes.
// The last two, and the registers as a program sets them, are the module's
// core (ModuleCore); here around it: the reports it makes, the advice on
// the cable, the trace, the listeners and the driver's port.
struct EmulatedModule::Parts final : PinListener, ViolationSink {
    // The port as a program drives it, on the core's registers.
    struct ProgramSide final : TimedPort {
        explicit ProgramSide(Parts& parts) : parts(parts) {}
        void Write(PortRegister reg, std::uint8_t value, std::int64_t timeNs) override {
            // When SetRegister returns false the write ends here: no trace record, no listener
            // call, no run of the core.
            if (SetRegister(parts.core, reg, value)) {
                parts.Take(timeNs, PortPins(parts.core), PinSource::Program, 0);
            }
        }
        void WriteAtClaim(std::uint8_t control, std::int64_t timeNs) override {
            // Sets the control register directly and takes the pins unconditionally. As the source
            // is PortClaim, the write is not counted in pinWrites and does not lead to a cable
            // check.
            parts.core.control = control;
            parts.Take(timeNs, PortPins(parts.core), PinSource::PortClaim, control);
        }
        std::uint8_t Read(PortRegister reg, std::int64_t timeNs) override {
            bool reported = false;
            // The core hands a violation to Parts::Add during the read; the listener is called
            // only afterwards, when the report is already kept.
            const std::uint8_t value = ReadRegister(parts.core, reg, timeNs, &parts, &reported);
            if (reported) {
                parts.Notify();
            }
            return value;
        }
        Parts& parts;
    };

    // The ports get a reference to this object while it is still being built, so they may keep it
    // but must not use it yet.
    Parts(HighResolutionCounter& counter, const ModuleOptions& chosen)
        : options(Checked(chosen)), viewport(ViewportFor(options)), core(PoweredCore(options)),
          port(counter, *this), programPort(*this) {}

    void OnPins(std::int64_t timeNs, PinLevels pins) override {
        Take(timeNs, pins, PinSource::Program, 0);
    }

    void Add(const TimingViolation& report) override { reports.Add(report); }

    // The single path for pin levels from either port. The order of the steps matters: earlier
    // controller changes, the new pins, the core's run, the cable check, the controllers after the
    // run, and the notification last.
    void Take(std::int64_t timeNs, PinLevels pins, PinSource source, std::uint8_t control) {
        if (trace) {
            // Busy flags and counters can change between writes as time passes. Those changes are
            // recorded ahead of the pins, so that the trace's times do not run backwards.
            TraceControllersBefore(timeNs);
            trace->Record(timeNs, pins);
        }
        // The listener hears of the pins before the core takes them, also when they are the same
        // as before.
        if (pinListener != nullptr) {
            pinListener->OnPins(timeNs, pins);
        }
        // Must be worked out before last is overwritten below.
        const bool pinsMoved = pins != last;
        last = pins;
        lastNs = timeNs;
        bool changed = TakePins(core, timeNs, pins, source, control, this);
        if (source == PinSource::Program && pinsMoved) {
            ++pinWrites;
            // CheckCable stands on the left so that it runs even when changed is already true; the
            // other way round, || would skip it.
            changed = CheckCable() || changed;
        }
        if (trace) {
            TraceControllersAt(timeNs);
        }
        // Comes after the cable check and the trace, so a listener that reads the module back sees
        // this write's full result, and hears of it once even if both the core and the advice
        // changed.
        if (changed) {
            Notify();
        }
    }

    void Notify() {
        // Counted before the call, so a listener that asks for Changes() gets the number that
        // includes this change.
        ++changes;
        if (listener) {
            listener();
        }
    }

    // Once the program's writes tell that the cable is not its own, the line
    // that says so.
    bool CheckCable() {
        // The first advice stays and counts as a change just once; later writes skip the sums
        // below.
        if (cableAdvice) {
            return false;
        }
        CycleCounts counts;
        // The counts of both controllers are added up, since the program's cycles may be spread
        // over the two.
        for (const BusInterface& controller : Controllers()) {
            counts += controller.Counts();
        }
        cableAdvice = AdviceOnCable(counts, pinWrites, options.wiring);
        return cableAdvice.has_value();
    }

    // The busy flags' and address counters' changes that came about between
    // the last record and timeNs, in the order of their times.
    void TraceControllersBefore(std::int64_t timeNs) {
        // Merges the controllers' changes by time, one a round. With changes due at 100 and 40 ns
        // and timeNs at 150, the first round records 40 and the second 100.
        for (;;) {
            std::optional<std::int64_t> earliest;
            std::size_t which = 0;
            for (std::size_t i = 0; i < Controllers().size(); ++i) {
                const auto at = core.controllers[i].NextChangeAfter(tracedNs[i]);
                // A change exactly at timeNs is left to TraceControllersAt, which runs after the
                // core has taken the pins. At equal times the lower controller goes first.
                if (at && *at < timeNs && (!earliest || *at < *earliest)) {
                    earliest = at;
                    which = i;
                }
            }
            if (!earliest) {
                return;
            }
            trace->RecordController(*earliest, which,
                                    core.controllers[which].BusyAndAddressAt(*earliest));
            // Moves this controller's mark on, so that the next round looks for a change after the
            // one just recorded.
            tracedNs[which] = *earliest;
        }
    }

    void TraceControllersAt(std::int64_t timeNs) {
        for (std::size_t i = 0; i < Controllers().size(); ++i) {
            trace->RecordController(timeNs, i, core.controllers[i].BusyAndAddressAt(timeNs));
            tracedNs[i] = timeNs;
        }
    }

    // The module's controllers: one, or two on a 40x4 module.
    [[nodiscard]] std::span<const BusInterface> Controllers() const {
        return {core.controllers.data(), core.controllerCount};
    }
    [[nodiscard]] const BusInterface& ControllerOfRow(int row) const {
        // With two controllers row 3 gives 3 / 2 = 1, the second one; with a single controller the
        // remainder by 1 is 0 for every row.
        return core
            .controllers[static_cast<std::size_t>(row / LinesPerController) % core.controllerCount];
    }
    [[nodiscard]] int RowWithin(int row) const {
        // Row 3 is row 1 of the second controller. A single controller's viewport spans the whole
        // glass, so its rows stay as they are.
        return core.controllerCount > 1 ? row % LinesPerController : row;
    }
    [[nodiscard]] const BusInterface& Active() const { return core.controllers[core.active]; }

    // The order of these members is the order they are built in: viewport and core read options,
    // so options must stay ahead of them.
    ModuleOptions options;
    DdramViewport viewport;
    ModuleCore core;
    TimingReports reports;
    std::int64_t pinWrites = 0; // the program's writes that moved a pin
    std::optional<std::string> cableAdvice;
    std::uint64_t changes = 0;
    // Sized by StartTrace; it is indexed only while a trace runs.
    std::vector<std::int64_t> tracedNs; // each controller's last moment in the trace
    // Stands for the pins before the first write, which counts as a move only if it differs from
    // this.
    PinLevels last{0x00, ControlPinsFor(InvertedControlBits)};
    std::int64_t lastNs = 0;
    std::function<void()> listener;
    // Not owned: the listener must outlive its use here or be taken off with nullptr.
    PinListener* pinListener = nullptr;
    std::optional<PinTrace> trace;
    EmulatedPort port;
    ProgramSide programPort;
};

// Parts lives on the heap at a fixed address, which the reference held by programPort relies on.
// Throws std::invalid_argument for options that Checked refuses.
EmulatedModule::EmulatedModule(HighResolutionCounter& counter, ModuleOptions options)
    : parts_(std::make_unique<Parts>(counter, options)) {}

EmulatedModule::~EmulatedModule() = default;

PortWriter& EmulatedModule::Port() {
    return parts_->port;
}

TimedPort& EmulatedModule::ProgramPort() {
    return parts_->programPort;
}

const ModuleOptions& EmulatedModule::Options() const {
    return parts_->options;
}

int EmulatedModule::Controllers() const {
    return parts_->core.controllerCount;
}

std::vector<std::uint8_t> EmulatedModule::VisibleCodes(int row) const {
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(parts_->viewport.Columns()));
    CopyVisibleCodes(row, codes.data());
    return codes;
}

// The caller's buffer must have room for Columns() codes. The row is one of the glass; the
// viewport gets it as a row of its controller.
void EmulatedModule::CopyVisibleCodes(int row, std::uint8_t* codes) const {
    CheckRow(row, parts_->options.lines);
    parts_->viewport.CopyRow(StateOfRow(row), parts_->RowWithin(row), codes);
}

std::string EmulatedModule::VisibleText(int row) const {
    return PrintedText(VisibleCodes(row), parts_->options.rom);
}

std::optional<CursorCell> EmulatedModule::Cursor() const {
    auto cell = parts_->viewport.CursorOf(parts_->Active().Controller().State());
    if (cell) {
        // The viewport answers in the controller's own rows: row 1 of the second controller is row
        // 3 of the glass.
        cell->row += static_cast<int>(parts_->core.active) * LinesPerController;
    }
    return cell;
}

// Follows the active controller, so on a module with two the reference may be to a different state
// after a later write.
const ControllerState& EmulatedModule::State() const {
    return parts_->Active().Controller().State();
}

const ControllerState& EmulatedModule::StateOfRow(int row) const {
    CheckRow(row, parts_->options.lines);
    return parts_->ControllerOfRow(row).Controller().State();
}

Glyph EmulatedModule::GlyphAt(std::uint8_t code) const {
    // Takes the CGRAM of the active controller; the overload with a row takes that of the
    // controller showing the row, whose patterns can differ.
    return GlyphFor(code, parts_->options.rom, State().cgram);
}

TallGlyph EmulatedModule::GlyphAt(int row, std::uint8_t code) const {
    const ControllerState& state = StateOfRow(row);
    return TallGlyphFor(code, parts_->options.rom, state.cgram, LargeFontShown(row));
}

int EmulatedModule::DotRows() const {
    // Depends on the glass alone, not on the font in use: eleven rows for an unsplit one-line
    // module, eight for the others.
    const bool oneLineGlass = parts_->options.lines == 1 && !parts_->options.splitLine;
    return oneLineGlass ? TallGlyphRows : static_cast<int>(Glyph{}.size());
}

bool EmulatedModule::LargeFontShown(int row) const {
    // The 5x10 font exists only in one-line mode; with two lines F is ignored.
    const ControllerState& state = StateOfRow(row);
    return state.largeFont && !state.twoLines;
}

bool EmulatedModule::ShowsPowerOnBlock(int row, int column) const {
    return Powered() && StateOfRow(row).Uninitialised() &&
           parts_->viewport.ShowsLineOne(parts_->RowWithin(row), column);
}

bool EmulatedModule::Powered() const {
    // The count is capped at MostFaults, so the span handed on is never longer than that.
    return PoweredThrough(
        {parts_->core.faults.data(), std::min<std::size_t>(parts_->core.faultCount, MostFaults)});
}

const TimingReports& EmulatedModule::Reports() const {
    return parts_->reports;
}

const std::vector<TimingViolation>& EmulatedModule::Violations() const {
    return parts_->reports.Kept();
}

const std::optional<std::string>& EmulatedModule::CableAdvice() const {
    return parts_->cableAdvice;
}

std::uint64_t EmulatedModule::Changes() const {
    return parts_->changes;
}

const ModuleCore& EmulatedModule::Core() const {
    return parts_->core;
}

void EmulatedModule::SetChangeListener(std::function<void()> listener) {
    // Replaces the earlier listener; an empty function turns the calls off.
    parts_->listener = std::move(listener);
}

void EmulatedModule::SetPinListener(PinListener* listener) {
    parts_->pinListener = listener;
}

void EmulatedModule::StartTrace(std::ostream& out) {
    // Ends a running trace before the new one is made, as both may write to the same stream.
    parts_->trace.reset();
    std::vector<BusyAndAddress> levels;
    for (const BusInterface& controller : parts_->Controllers()) {
        // Taken at the time of the last pins, so the trace opens with pins and controllers as of
        // one moment.
        levels.push_back(controller.BusyAndAddressAt(parts_->lastNs));
    }
    parts_->tracedNs.assign(parts_->Controllers().size(), parts_->lastNs);
    parts_->trace.emplace(out, parts_->lastNs, parts_->last, parts_->options.wiring,
                          std::move(levels));
}

void EmulatedModule::StopTrace() {
    if (parts_->trace) {
        // With the largest time as the limit, the changes still due after the last write are
        // recorded too. This must come before the reset, as it writes through the trace.
        parts_->TraceControllersBefore(std::numeric_limits<std::int64_t>::max());
    }
    parts_->trace.reset();
}

} // namespace veldrin::module
