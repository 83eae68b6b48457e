/*
 * Runs a display driver against an emulated module in one process, with a counter standing in for
 * real time. Each register access passes through a port link, which stamps it with the counter's
 * current value before handing it to the module's port. The counter moves when it is read through
 * its query method, so time passes as fast as the driver asks for it. The glass is drawn
 * afterwards from the module's own state, without going through the driver.
 */
#include "check/SimulatedModule.h"

#include "driver/PortReader.h"
#include "driver/PortWriter.h"
#include "driver/Utf8.h"
#include "driver/Windows1252CharacterSet.h"
#include "module/PrintedCharacter.h"

namespace veldrin::check {

namespace {

constexpr std::int64_t NsPerTick = 1000; // a microsecond at each reading
// The module was powered this long before the check's first write, as one
// wired to a running PC is.
constexpr std::int64_t PoweredBeforeNs = 100'000'000;
constexpr std::uint8_t FullDotRow = 0x1F;
// What PPCLAIM restores on a new ppdev handle's control register.
constexpr std::uint8_t ClaimedControl = 0x0C;
constexpr std::uint8_t CgramCodes = 0x10;

// A reading returns the present count and then adds one, so a loop that polls for 40 microseconds
// ends after some 40 readings instead of waiting. Now() looks without moving the count, which
// keeps port accesses from using up time themselves.
class StepCounter final : public HighResolutionCounter {
public:
    bool QueryPerformanceFrequency(std::int64_t* frequency) override {
        *frequency = 1'000'000;
        return true;
    }
    bool QueryPerformanceCounter(std::int64_t* count) override {
        *count = now_++;
        return true;
    }
    [[nodiscard]] std::int64_t Now() const { return now_; }

private:
    std::int64_t now_ = 0;
};

// The module's own port, written and read at the counter's time.
class TimedPortLink final : public PortWriter, public PortReader {
public:
    TimedPortLink(module::TimedPort& port, const StepCounter& counter)
        : port_(port), counter_(counter) {}

    void PortOut(std::uint16_t port, std::uint8_t value) override {
        port_.Write(RegisterAt(port), value, NowNs());
    }
    std::uint8_t PortIn(std::uint16_t port) override {
        return port_.Read(RegisterAt(port), NowNs());
    }

private:
    // Takes the offset from the data register as the enumerator's value: DataPort gives 0,
    // ControlPort gives 2. The enumerators of PortRegister must therefore keep the order of the
    // registers.
    static module::PortRegister RegisterAt(std::uint16_t port) {
        return static_cast<module::PortRegister>(port - DataPort);
    }
    // Before the first reading this is 100'000'000 ns; after five readings it is 100'005'000 ns.
    [[nodiscard]] std::int64_t NowNs() const {
        return PoweredBeforeNs + counter_.Now() * NsPerTick;
    }

    module::TimedPort& port_;
    const StepCounter& counter_;
};

class NoClock final : public LocalClock {
public:
    [[nodiscard]] std::u32string TimeOfDayText() const override { return {}; }
    [[nodiscard]] std::u32string DateText() const override { return {}; }
};

module::ModuleOptions OptionsFor(const Wiring& wiring, std::vector<module::ModuleFault> faults) {
    module::ModuleOptions options;
    options.wiring = wiring;
    options.faults = std::move(faults);
    return options;
}

} // namespace

struct SimulatedModule::Parts {
    Parts(const Wiring& wiring, std::vector<module::ModuleFault> faults, Start start)
        : module(counter, OptionsFor(wiring, std::move(faults))),
          link(module.ProgramPort(), counter),
          driver(link, counter, std::make_unique<Windows1252CharacterSet>(),
                 std::make_unique<NoClock>()) {
        // The preparation comes before the claim's write, so that with AfterClaim the check meets
        // the control register as the claim leaves it.
        PrepareForCheck(driver, counter, wiring, link);
        if (start == Start::AfterClaim) {
            link.PortOut(ControlPort, ClaimedControl);
        }
    }

    // Members are built in this order, and each later one holds or is built from earlier ones: the
    // module needs the counter, the link needs both, the driver needs the link. Reordering them
    // would hand out references to members not yet built.
    StepCounter counter;
    module::EmulatedModule module;
    TimedPortLink link;
    DisplayDriver driver;
};

SimulatedModule::SimulatedModule(const Wiring& wiring, std::vector<module::ModuleFault> faults,
                                 Start start)
    : parts_(std::make_unique<Parts>(wiring, std::move(faults), start)) {}

// Defined here because the unique_ptr can delete Parts only where the type is complete.
SimulatedModule::~SimulatedModule() = default;

DisplayDriver& SimulatedModule::Driver() {
    return parts_->driver;
}

const module::EmulatedModule& SimulatedModule::Module() const {
    return parts_->module;
}

std::vector<std::string> SimulatedModule::Glass() const {
    const module::EmulatedModule& module = parts_->module;
    std::vector<std::string> rows;
    for (int row = 0; row < module.Options().lines; ++row) {
        const module::ControllerState& state = module.StateOfRow(row);
        const std::vector<std::uint8_t> codes = module.VisibleCodes(row);
        std::string text;
        for (int column = 0; column < module.Options().columns; ++column) {
            const std::uint8_t code = codes[static_cast<std::size_t>(column)];
            // Tested ahead of displayOn, so that the dark blocks show whatever that flag says.
            if (module.ShowsPowerOnBlock(row, column)) {
                text += "\u2588";
            } else if (!module.Powered() || !state.displayOn) {
                text += ' ';
            } else if (code < CgramCodes) {
                const module::Glyph glyph = module.GlyphAt(code);
                bool full = true;
                bool empty = true;
                for (const std::uint8_t dots : glyph) {
                    // A glyph row is five dots wide, so the bits above them are masked off: 0xFF
                    // counts as full and 0xE0 as empty. One row that differs clears the flag for
                    // the whole cell, and a cell neither full nor empty is drawn partly lit.
                    full = full && (dots & FullDotRow) == FullDotRow;
                    empty = empty && (dots & FullDotRow) == 0;
                }
                text += full ? "\u2588" : empty ? " " : "\u2592";
            } else {
                AppendUtf8(text, module::PrintedCharacter(code, module.Options().rom));
            }
        }
        rows.push_back(text);
    }
    return rows;
}

} // namespace veldrin::check
