/*
 * Joins the port, timing checker, controller and viewport into one simulated module. A port write
 * arrives as pin levels in OnPins, which traces them, lets the checker decide whether a byte
 * latches, and has the controller execute it. The listener is then told of a change. The query
 * methods read the same controller and checker state, so they show the outcome of the latest
 * write.
 */
#include "sim/EmulatedModule.h"

#include "sim/BusTimingChecker.h"
#include "sim/EmulatedPort.h"
#include "sim/Hd44780.h"
#include "sim/PinTrace.h"
#include "sim/PrintedCharacter.h"

#include <stdexcept>
#include <string>

namespace veldrin::sim {

namespace {

// Accepts 0 to lines - 1; with two lines, row 2 is refused and the message names rows 0 to 1.
void CheckRow(int row, int lines) {
    if (row < 0 || row >= lines) {
        throw std::invalid_argument("The module has rows 0 to " + std::to_string(lines - 1) +
                                    "; row " + std::to_string(row) + " does not exist.");
    }
}

} // namespace

// The three layers in the order a port write passes through them: the port
// turns registers into pins, the checker judges the bus timing and decides
// which writes latch, the controller executes them.
struct EmulatedModule::Parts final : PinListener {
    Parts(HighResolutionCounter& counter, ModuleOptions chosen)
        : options(chosen), viewport(chosen.columns, chosen.lines), port(counter, *this) {}

    void OnPins(std::int64_t timeNs, PinLevels pins) override {
        if (trace) {
            trace->Record(timeNs, pins);
        }
        // The count is taken before Observe, which may add a violation. Comparing it afterwards
        // reports a new violation even when no byte latched or the controller changed nothing.
        const std::size_t violationsBefore = checker.Violations().size();
        bool changed = false;
        if (const auto write = checker.Observe(timeNs, LinesFor(pins))) {
            changed = controller.Execute(write->registerSelect, write->data);
            // The busy period runs from the time of the latching write, so the checker can judge
            // the writes that follow against it.
            checker.StartBusy(timeNs, Hd44780::ExecutionTimeNs(write->registerSelect, write->data));
        }
        changed = changed || checker.Violations().size() != violationsBefore;
        // The listener runs inside the port write, after controller and checker are up to date,
        // and the write waits for it to return.
        if (changed && listener) {
            listener();
        }
    }

    ModuleOptions options;
    DdramViewport viewport;
    Hd44780 controller;
    BusTimingChecker checker;
    std::function<void()> listener;
    std::optional<PinTrace> trace;
    // Declared last, so the port is built after the members that OnPins uses and destroyed before
    // them.
    EmulatedPort port;
};

EmulatedModule::EmulatedModule(HighResolutionCounter& counter, ModuleOptions options)
    : parts_(std::make_unique<Parts>(counter, options)) {}

// Defined here because unique_ptr needs the complete Parts type to delete it.
EmulatedModule::~EmulatedModule() = default;

PortWriter& EmulatedModule::Port() {
    return parts_->port;
}

const ModuleOptions& EmulatedModule::Options() const {
    return parts_->options;
}

std::vector<std::uint8_t> EmulatedModule::VisibleCodes(int row) const {
    CheckRow(row, parts_->viewport.Lines());
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(parts_->viewport.Columns()));
    for (std::size_t column = 0; column < codes.size(); ++column) {
        codes[column] =
            parts_->viewport.CodeAt(parts_->controller.State(), row, static_cast<int>(column));
    }
    return codes;
}

std::string EmulatedModule::VisibleText(int row) const {
    return PrintedText(VisibleCodes(row), parts_->options.rom);
}

std::optional<CursorCell> EmulatedModule::Cursor() const {
    return parts_->viewport.CursorOf(parts_->controller.State());
}

const ControllerState& EmulatedModule::State() const {
    return parts_->controller.State();
}

Glyph EmulatedModule::GlyphAt(std::uint8_t code) const {
    return GlyphFor(code, parts_->options.rom, parts_->controller.State().cgram);
}

const std::vector<TimingViolation>& EmulatedModule::Violations() const {
    return parts_->checker.Violations();
}

std::vector<std::string> EmulatedModule::Unsupported() const {
    return parts_->controller.Unsupported();
}

void EmulatedModule::SetChangeListener(std::function<void()> listener) {
    // Replaces the earlier listener; an empty function turns notification off.
    parts_->listener = std::move(listener);
}

void EmulatedModule::StartTrace(std::ostream& out) {
    parts_->trace.reset();
    // The trace opens with the time and pins of the last write, so it has a full starting state
    // before the next change. The stream must outlive the trace, which lasts until StopTrace,
    // another StartTrace or the module's destruction.
    parts_->trace.emplace(out, parts_->port.LastWriteNs(), parts_->port.Pins());
}

void EmulatedModule::StopTrace() {
    parts_->trace.reset();
}

} // namespace veldrin::sim
