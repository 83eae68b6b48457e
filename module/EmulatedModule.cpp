#include "module/EmulatedModule.h"

#include "module/BusInterface.h"
#include "module/CableAdvice.h"
#include "module/CableLines.h"
#include "module/EmulatedPort.h"
#include "module/PinTrace.h"
#include "module/PrintedCharacter.h"
#include "module/ProgramPort.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace veldrin::module {

namespace {

constexpr int DataLines = 8;
constexpr int LinesPerController = 2;

void CheckRow(int row, int lines) {
    if (row < 0 || row >= lines) {
        throw std::invalid_argument("The module has rows 0 to " + std::to_string(lines - 1) +
                                    "; row " + std::to_string(row) + " does not exist.");
    }
}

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
    return options;
}

// Each controller's share of the glass.
DdramViewport ViewportFor(const ModuleOptions& options) {
    if (IsTwoControllerSize(options.columns, options.lines)) {
        return {options.columns, LinesPerController};
    }
    return {options.columns, options.lines, options.splitLine};
}

} // namespace

// The layers in the order a port write passes through them: the port turns
// registers into pins, the cable (wiring) pins into module lines, the faulty
// wires (where the module has a fault) into what the controllers take, and
// each controller's bus interface judges the timing and runs what it takes.
// What the controllers drive goes back through the wires and the cable.
struct EmulatedModule::Parts final : ModuleSide {
    Parts(HighResolutionCounter& counter, const ModuleOptions& chosen)
        : options(Checked(chosen)), viewport(ViewportFor(options)), port(counter, *this),
          programPort(*this) {
        const int count = IsTwoControllerSize(options.columns, options.lines) ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            controllers.emplace_back(options.oscillatorKhz);
        }
    }

    void OnPins(std::int64_t timeNs, PinLevels pins) override {
        Take(timeNs, pins, PinSource::Program, 0);
    }

    void OnClaimPins(std::int64_t timeNs, PinLevels pins, std::uint8_t control) override {
        Take(timeNs, pins, PinSource::PortClaim, control);
    }

    void Take(std::int64_t timeNs, PinLevels pins, PinSource source, std::uint8_t control) {
        if (trace) {
            TraceControllersBefore(timeNs);
            trace->Record(timeNs, pins);
        }
        if (pinListener != nullptr) {
            pinListener->OnPins(timeNs, pins);
        }
        const bool pinsMoved = pins != last;
        last = pins;
        lastNs = timeNs;
        const BusLines lines = wires.Taken(LinesOn(options.wiring, pins));
        bool changed = false;
        bool claimStrobes = false;
        for (std::size_t i = 0; i < controllers.size(); ++i) {
            BusLines own = lines;
            own.enable = i == 0 ? lines.enable : lines.enable2;
            if (controllers[i].Observe(timeNs, own, source)) {
                changed = true;
                active = i;
            }
            claimStrobes =
                claimStrobes || (source == PinSource::PortClaim && controllers[i].InClaimPulse());
        }
        if (claimStrobes) {
            // One report for all the claim's pulse does: what it broke is
            // the claim's, not the program's.
            TimingViolation claim;
            claim.timeNs = timeNs;
            claim.rule = TimingRule::PortClaim;
            claim.cycle = {lines.readWrite, lines.registerSelect, lines.data, Nibble::Whole};
            claim.control = control;
            reports.Add(claim);
            changed = true;
        }
        changed = CheckContention(timeNs, pins) || changed;
        changed = CollectReports() || changed;
        if (source == PinSource::Program && pinsMoved) {
            ++pinWrites;
            changed = CheckCable() || changed;
        }
        if (trace) {
            TraceControllersAt(timeNs);
        }
        if (changed) {
            Notify();
        }
    }

    DrivenPins DrivenAt(std::int64_t timeNs) override {
        std::optional<std::uint8_t> byte;
        for (BusInterface& controller : controllers) {
            if (const auto own = controller.DrivenAt(timeNs)) {
                byte = static_cast<std::uint8_t>(byte.value_or(0) | *own);
            }
        }
        const DrivenLines lines = wires.Driven(byte);
        DrivenPins driven;
        for (int bit = 0; bit < DataLines; ++bit) {
            const auto pin = options.wiring.PinOf(DataLine(bit));
            if (pin && ((lines.driven >> bit) & 1) != 0) {
                driven.driven |= 1U << *pin;
                if ((lines.high >> bit) & 1) {
                    driven.high |= 1U << *pin;
                }
            }
        }
        if (CollectReports()) {
            Notify();
        }
        return driven;
    }

    void Notify() {
        ++changes;
        if (listener) {
            listener();
        }
    }

    // Once the program's writes tell that the cable is not its own, the line
    // that says so.
    bool CheckCable() {
        if (cableAdvice) {
            return false;
        }
        CycleCounts counts;
        for (const BusInterface& controller : controllers) {
            counts += controller.Counts();
        }
        cableAdvice = AdviceOnCable(counts, pinWrites, options.wiring);
        return cableAdvice.has_value();
    }

    // The busy flags' and address counters' changes that came about between
    // the last record and timeNs, in the order of their times.
    void TraceControllersBefore(std::int64_t timeNs) {
        for (;;) {
            std::optional<std::int64_t> earliest;
            std::size_t which = 0;
            for (std::size_t i = 0; i < controllers.size(); ++i) {
                const auto at = controllers[i].NextChangeAfter(tracedNs[i]);
                if (at && *at < timeNs && (!earliest || *at < *earliest)) {
                    earliest = at;
                    which = i;
                }
            }
            if (!earliest) {
                return;
            }
            trace->RecordController(*earliest, which,
                                    controllers[which].BusyAndAddressAt(*earliest));
            tracedNs[which] = *earliest;
        }
    }

    void TraceControllersAt(std::int64_t timeNs) {
        for (std::size_t i = 0; i < controllers.size(); ++i) {
            trace->RecordController(timeNs, i, controllers[i].BusyAndAddressAt(timeNs));
            tracedNs[i] = timeNs;
        }
    }

    // Both sides on the data lines: the port drives pins 2-9 while a
    // controller reads out onto a data line wired there.
    bool CheckContention(std::int64_t timeNs, PinLevels pins) {
        bool moduleDrives = false;
        for (const BusInterface& controller : controllers) {
            moduleDrives = moduleDrives || controller.Driving();
        }
        bool sharedPin = false;
        for (int bit = 0; bit < DataLines; ++bit) {
            const auto pin = options.wiring.PinOf(DataLine(bit));
            sharedPin = sharedPin || (pin && IsDataPin(*pin));
        }
        const bool contention = moduleDrives && sharedPin && !pins.dataLinesIn;
        const bool starts = contention && !inContention;
        inContention = contention;
        // The claim's own report tells of the contention its pulse causes.
        bool claimPulse = false;
        for (const BusInterface& controller : controllers) {
            claimPulse = claimPulse || controller.InClaimPulse();
        }
        if (!starts || claimPulse) {
            return false;
        }
        TimingViolation report;
        report.timeNs = timeNs;
        report.rule = TimingRule::BusContention;
        const BusLines lines = LinesOn(options.wiring, pins);
        report.cycle = {lines.readWrite, lines.registerSelect, 0, Nibble::Whole};
        reports.Add(report);
        return true;
    }

    bool CollectReports() {
        bool any = false;
        for (BusInterface& controller : controllers) {
            for (const TimingViolation& report : controller.TakeReports()) {
                reports.Add(report);
                any = true;
            }
        }
        return any;
    }

    [[nodiscard]] const BusInterface& ControllerOfRow(int row) const {
        return controllers[static_cast<std::size_t>(row / LinesPerController) % controllers.size()];
    }
    [[nodiscard]] int RowWithin(int row) const {
        return controllers.size() > 1 ? row % LinesPerController : row;
    }

    ModuleOptions options;
    FaultyWires wires{options.faults};
    DdramViewport viewport;
    std::vector<BusInterface> controllers;
    std::size_t active = 0; // the controller that last changed
    TimingReports reports;
    bool inContention = false;
    std::int64_t pinWrites = 0; // the program's writes that moved a pin
    std::optional<std::string> cableAdvice;
    std::uint64_t changes = 0;
    std::vector<std::int64_t> tracedNs; // each controller's last moment in the trace
    PinLevels last{0x00, ControlPinsFor(InvertedControlBits)};
    std::int64_t lastNs = 0;
    std::function<void()> listener;
    PinListener* pinListener = nullptr;
    std::optional<PinTrace> trace;
    EmulatedPort port;
    module::ProgramPort programPort; // the class, not EmulatedModule::ProgramPort()
};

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
    return static_cast<int>(parts_->controllers.size());
}

std::vector<std::uint8_t> EmulatedModule::VisibleCodes(int row) const {
    CheckRow(row, parts_->options.lines);
    const ControllerState& state = StateOfRow(row);
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(parts_->viewport.Columns()));
    for (std::size_t column = 0; column < codes.size(); ++column) {
        codes[column] =
            parts_->viewport.CodeAt(state, parts_->RowWithin(row), static_cast<int>(column));
    }
    return codes;
}

std::string EmulatedModule::VisibleText(int row) const {
    return PrintedText(VisibleCodes(row), parts_->options.rom);
}

std::optional<CursorCell> EmulatedModule::Cursor() const {
    const std::size_t active = parts_->active;
    auto cell = parts_->viewport.CursorOf(parts_->controllers[active].Controller().State());
    if (cell) {
        cell->row += static_cast<int>(active) * LinesPerController;
    }
    return cell;
}

const ControllerState& EmulatedModule::State() const {
    return parts_->controllers[parts_->active].Controller().State();
}

const ControllerState& EmulatedModule::StateOfRow(int row) const {
    CheckRow(row, parts_->options.lines);
    return parts_->ControllerOfRow(row).Controller().State();
}

Glyph EmulatedModule::GlyphAt(std::uint8_t code) const {
    return GlyphFor(code, parts_->options.rom, State().cgram);
}

TallGlyph EmulatedModule::GlyphAt(int row, std::uint8_t code) const {
    const ControllerState& state = StateOfRow(row);
    return TallGlyphFor(code, parts_->options.rom, state.cgram, LargeFontShown(row));
}

int EmulatedModule::DotRows() const {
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
    return parts_->wires.ModulePowered();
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

void EmulatedModule::SetChangeListener(std::function<void()> listener) {
    parts_->listener = std::move(listener);
}

void EmulatedModule::SetPinListener(PinListener* listener) {
    parts_->pinListener = listener;
}

void EmulatedModule::StartTrace(std::ostream& out) {
    parts_->trace.reset();
    std::vector<BusyAndAddress> levels;
    for (const BusInterface& controller : parts_->controllers) {
        levels.push_back(controller.BusyAndAddressAt(parts_->lastNs));
    }
    parts_->tracedNs.assign(parts_->controllers.size(), parts_->lastNs);
    parts_->trace.emplace(out, parts_->lastNs, parts_->last, parts_->options.wiring,
                          std::move(levels));
}

void EmulatedModule::StopTrace() {
    if (parts_->trace) {
        parts_->TraceControllersBefore(std::numeric_limits<std::int64_t>::max());
    }
    parts_->trace.reset();
}

} // namespace veldrin::module
