#pragma once

#include "tests/support/VirtualCounter.h"

#include "module/EmulatedModule.h"
#include "module/Hd44780.h"

#include <cstdint>
#include <string_view>

namespace veldrin::module::fixture {

// The module's lines as a test wants them to stand.
struct LineLevels {
    bool enable = false;
    bool enable2 = false;
    Register registerSelect = Register::Instruction;
    BusDirection readWrite = BusDirection::Write;
    std::uint8_t data = 0; // D0-D7; a 4-bit cable carries D4-D7
};

// A program on the module's ProgramPort: it sets the module's lines through
// the module's cable by writing the registers the cable's pins hang on, each
// write at a time the test chooses, and reads them back the same way.
class ProgramBus {
public:
    // Comfortably after the power-on reset.
    static constexpr std::int64_t ReadyNs = 20'000'000;
    // Set-up, pulse and hold of one cycle, well inside every rule.
    static constexpr std::int64_t CycleNs = 600;

    explicit ProgramBus(ModuleOptions options = {}) : module_(counter_, options) {}

    // The data and control values that give these levels on the cable.
    [[nodiscard]] std::pair<std::uint8_t, std::uint8_t> RegistersFor(LineLevels levels) const {
        const Wiring& wiring = module_.Options().wiring;
        std::uint8_t data = 0;
        std::uint8_t control = InvertedControlBits; // every control pin low
        const auto put = [&](ModuleLine line, bool high) {
            const auto pin = wiring.PinOf(line);
            if (!pin) {
                return;
            }
            if (IsDataPin(*pin)) {
                data = static_cast<std::uint8_t>(data | (high ? 1U << (*pin - 2) : 0U));
                return;
            }
            const std::uint8_t bit = *pin == 1    ? 0x01
                                     : *pin == 14 ? 0x02
                                     : *pin == 16 ? 0x04
                                                  : 0x08;
            const bool inverted = *pin != 16;
            if (high != inverted) {
                control = static_cast<std::uint8_t>(control | bit);
            } else {
                control = static_cast<std::uint8_t>(control & ~bit);
            }
        };
        put(ModuleLine::E, levels.enable);
        put(ModuleLine::E2, levels.enable2);
        put(ModuleLine::RS, levels.registerSelect == Register::Data);
        put(ModuleLine::RW, levels.readWrite == BusDirection::Read);
        for (int bit = 0; bit < 8; ++bit) {
            put(DataLine(bit), ((levels.data >> bit) & 1) != 0);
        }
        if (levels.readWrite == BusDirection::Read) {
            control = static_cast<std::uint8_t>(control | ControlDataInputBit);
        }
        return {data, control};
    }

    // The lines from timeNs on: the data register, then the control register.
    void Set(std::int64_t timeNs, LineLevels levels) {
        const auto [data, control] = RegistersFor(levels);
        Port().Write(PortRegister::Data, data, timeNs);
        Port().Write(PortRegister::Control, control, timeNs);
    }

    // One write cycle of the byte on D0-D7 (on a 4-bit cable only D4-D7
    // arrive), on the first controller or with E2 on the second.
    void Cycle(Register registerSelect, std::uint8_t lines, bool second = false) {
        LineLevels levels{false, false, registerSelect, BusDirection::Write, lines};
        Set(nextNs_, levels);
        (second ? levels.enable2 : levels.enable) = true;
        Set(nextNs_ + 100, levels);
        levels.enable = levels.enable2 = false;
        Set(nextNs_ + 400, levels);
        nextNs_ += CycleNs;
    }

    // A byte as the bus width of the module's controller takes it, then its
    // execution time at the module's oscillator.
    void Write(Register registerSelect, std::uint8_t byte, bool second = false) {
        if (!module_.StateOfRow(second ? 2 : 0).eightBitBus) {
            Cycle(registerSelect, static_cast<std::uint8_t>(byte & 0xF0), second);
            Cycle(registerSelect, static_cast<std::uint8_t>(byte << 4), second);
        } else {
            Cycle(registerSelect, byte, second);
        }
        Wait(Hd44780::ExecutionTimeNs(registerSelect, byte, module_.Options().oscillatorKhz));
    }
    void Instruction(std::uint8_t byte, bool second = false) {
        Write(Register::Instruction, byte, second);
    }
    void Text(std::string_view text, bool second = false) {
        for (const char character : text) {
            Write(Register::Data, static_cast<std::uint8_t>(character), second);
        }
    }

    // One read cycle: R/W high with the data lines turned to input, E high,
    // the lines read readDelayNs later, E low. Returns D0-D7 as they reached
    // the port through the cable (a grounded line reads 0).
    std::uint8_t ReadCycle(Register registerSelect, std::int64_t readDelayNs = 200) {
        LineLevels levels{false, false, registerSelect, BusDirection::Read, 0};
        Set(nextNs_, levels);
        levels.enable = true;
        Set(nextNs_ + 100, levels);
        const std::int64_t readNs = nextNs_ + 100 + readDelayNs;
        const std::uint8_t data = Port().Read(PortRegister::Data, readNs);
        const std::uint8_t status = Port().Read(PortRegister::Status, readNs);
        levels.enable = false;
        Set(std::max(readNs, nextNs_ + 400), levels);
        nextNs_ = std::max(readNs, nextNs_ + 400) + 200;
        return LinesFrom(data, status);
    }
    // A whole byte: one read cycle on the 8-bit bus, two on the 4-bit bus.
    std::uint8_t Read(Register registerSelect) {
        if (module_.State().eightBitBus) {
            return ReadCycle(registerSelect);
        }
        const std::uint8_t high = ReadCycle(registerSelect) & 0xF0;
        return static_cast<std::uint8_t>(high | (ReadCycle(registerSelect) >> 4));
    }

    void Wait(std::int64_t ns) { nextNs_ += ns; }
    void WaitUntil(std::int64_t timeNs) { nextNs_ = timeNs; }
    [[nodiscard]] std::int64_t NextNs() const { return nextNs_; }
    TimedPort& Port() { return port_ != nullptr ? *port_ : module_.ProgramPort(); }
    // Every access from now on goes through `port` instead, which hands it
    // on to the module's.
    void Through(TimedPort& port) { port_ = &port; }
    EmulatedModule& Module() { return module_; }

private:
    [[nodiscard]] std::uint8_t LinesFrom(std::uint8_t data, std::uint8_t status) const {
        std::uint8_t lines = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const auto pin = module_.Options().wiring.PinOf(DataLine(bit));
            bool high = false;
            if (pin && IsDataPin(*pin)) {
                high = ((data >> (*pin - 2)) & 1) != 0;
            } else if (pin) {
                // Status bits 3-7 read pins 15, 13, 12, 10 and 11 (inverted).
                const int statusBit = *pin == 15   ? 3
                                      : *pin == 13 ? 4
                                      : *pin == 12 ? 5
                                      : *pin == 10 ? 6
                                                   : 7;
                high = (((status >> statusBit) & 1) != 0) != (*pin == 11);
            }
            lines = static_cast<std::uint8_t>(lines | (high ? 1U << bit : 0U));
        }
        return lines;
    }

    veldrin::testing::VirtualCounter counter_{1'000'000'000, 0};
    EmulatedModule module_;
    TimedPort* port_ = nullptr;
    std::int64_t nextNs_ = ReadyNs;
};

// A module of that size on a cable named by a preset or a map, at the oscillator.
inline ModuleOptions ModuleOn(std::string_view wiring, int columns = 16, int lines = 2,
                              int oscillatorKhz = DefaultOscillatorKhz) {
    ModuleOptions options;
    options.columns = columns;
    options.lines = lines;
    options.wiring = ParseWiring(wiring).wiring.value();
    options.oscillatorKhz = oscillatorKhz;
    return options;
}

// The datasheet's initialisation by instruction: three 0x3 nibbles with
// their waits, then 0x2 on a 4-bit cable (or a fourth 8-bit function set),
// then the function set proper and the usual start.
inline void InitialiseByInstruction(ProgramBus& bus, std::uint8_t functionSet,
                                    bool second = false) {
    const bool fourBit = (functionSet & 0x10) == 0;
    bus.Cycle(Register::Instruction, 0x30, second);
    bus.Wait(4'100'000);
    bus.Cycle(Register::Instruction, 0x30, second);
    bus.Wait(100'000);
    bus.Cycle(Register::Instruction, 0x30, second);
    bus.Wait(100'000);
    if (fourBit) {
        bus.Cycle(Register::Instruction, 0x20, second);
        bus.Wait(100'000);
    }
    bus.Instruction(functionSet, second);
    bus.Instruction(0x0C, second); // display on
    bus.Instruction(0x01, second); // clear
    bus.Instruction(0x06, second); // increment
}

} // namespace veldrin::module::fixture
