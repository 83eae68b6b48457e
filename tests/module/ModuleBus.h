#pragma once

#include "tests/support/VirtualCounter.h"

#include "module/EmulatedModule.h"
#include "module/Hd44780.h"
#include "module/TimingRules.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace veldrin::module {

inline void PrintTo(const CursorCell& cell, std::ostream* out) {
    *out << "row " << cell.row << " column " << cell.column;
}

inline void PrintTo(TimingRule rule, std::ostream* out) {
    *out << RuleName(rule);
}

} // namespace veldrin::module

namespace veldrin::module::fixture {

// An emulated module on a nanosecond virtual counter that moves only when a
// test sets it, so every port write lands at an exact, chosen time.
class ModuleBus {
public:
    // Comfortably after the power-on reset.
    static constexpr std::int64_t ReadyNs = 20'000'000;

    explicit ModuleBus(ModuleOptions options = {}) : module_(counter_, options) {}

    // One port write at timeNs since the module was powered.
    void At(std::int64_t timeNs, std::uint16_t port, std::uint8_t value) {
        counter_.Set(timeNs);
        module_.Port().PortOut(port, value);
    }

    // One write cycle that keeps every rule with a margin (data, RS 100 ns
    // later, E high 100 ns after that for 300 ns), then the controller's busy
    // time and a little more.
    void Write(Register registerSelect, std::uint8_t byte) {
        const bool data = registerSelect == Register::Data;
        At(nextNs_, DataPort, byte);
        At(nextNs_ + 100, ControlPort, data ? ControlDataRest : ControlInstructionRest);
        At(nextNs_ + 200, ControlPort, data ? ControlDataPulse : ControlInstructionPulse);
        At(nextNs_ + 500, ControlPort, data ? ControlDataRest : ControlInstructionRest);
        nextNs_ += 600 + Hd44780::ExecutionTimeNs(registerSelect, byte);
    }
    void Instruction(std::uint8_t byte) { Write(Register::Instruction, byte); }
    void Text(std::string_view text) {
        for (const char character : text) {
            Write(Register::Data, static_cast<std::uint8_t>(character));
        }
    }

    [[nodiscard]] std::int64_t NextNs() const { return nextNs_; }
    EmulatedModule& Module() { return module_; }

private:
    veldrin::testing::VirtualCounter counter_{1'000'000'000, 0};
    EmulatedModule module_;
    std::int64_t nextNs_ = ReadyNs;
};

// A line of the display as the test expects it, padded with blanks.
inline std::string Line(std::string_view text, int columns = 16) {
    std::string line(text);
    line.resize(static_cast<std::size_t>(columns), ' ');
    return line;
}

} // namespace veldrin::module::fixture
