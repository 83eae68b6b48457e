#include "module/EmulatedModule.h"

#include "module/BusInterface.h"
#include "module/EmulatedPort.h"
#include "module/PinTrace.h"
#include "module/PrintedCharacter.h"
#include "module/ProgramPort.h"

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

// The three layers in the order a port write passes through them: the port
// turns registers into pins, the cable (wiring) pins into module lines, and
// each controller's bus interface judges the timing and runs what it takes.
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
        if (trace) {
            trace->Record(timeNs, pins);
        }
        if (pinListener != nullptr) {
            pinListener->OnPins(timeNs, pins);
        }
        last = pins;
        lastNs = timeNs;
        const BusLines lines = LinesOn(options.wiring, pins);
        bool changed = false;
        for (std::size_t i = 0; i < controllers.size(); ++i) {
            BusLines own = lines;
            own.enable = i == 0 ? lines.enable : lines.enable2;
            if (controllers[i].Observe(timeNs, own)) {
                changed = true;
                active = i;
            }
        }
        changed = CheckContention(timeNs, pins) || changed;
        changed = CollectViolations() || changed;
        if (changed && listener) {
            listener();
        }
    }

    DrivenPins DrivenAt(std::int64_t timeNs) override {
        DrivenPins driven;
        for (BusInterface& controller : controllers) {
            if (const auto byte = controller.DrivenAt(timeNs)) {
                for (int bit = 0; bit < DataLines; ++bit) {
                    if (const auto pin = options.wiring.PinOf(DataLine(bit))) {
                        driven.driven |= 1U << *pin;
                        if ((*byte >> bit) & 1) {
                            driven.high |= 1U << *pin;
                        }
                    }
                }
            }
        }
        if (CollectViolations() && listener) {
            listener();
        }
        return driven;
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
        if (starts) {
            violations.push_back({timeNs, TimingRule::BusContention, 0, 0});
        }
        return starts;
    }

    bool CollectViolations() {
        bool any = false;
        for (BusInterface& controller : controllers) {
            for (const TimingViolation& violation : controller.TakeViolations()) {
                violations.push_back(violation);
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
    DdramViewport viewport;
    std::vector<BusInterface> controllers;
    std::size_t active = 0; // the controller that last changed
    std::vector<TimingViolation> violations;
    bool inContention = false;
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

const std::vector<TimingViolation>& EmulatedModule::Violations() const {
    return parts_->violations;
}

std::vector<std::string> EmulatedModule::Unsupported() const {
    return parts_->controllers.front().Controller().Unsupported();
}

void EmulatedModule::SetChangeListener(std::function<void()> listener) {
    parts_->listener = std::move(listener);
}

void EmulatedModule::SetPinListener(PinListener* listener) {
    parts_->pinListener = listener;
}

void EmulatedModule::StartTrace(std::ostream& out) {
    parts_->trace.reset();
    parts_->trace.emplace(out, parts_->lastNs, parts_->last, parts_->options.wiring);
}

void EmulatedModule::StopTrace() {
    parts_->trace.reset();
}

} // namespace veldrin::module
