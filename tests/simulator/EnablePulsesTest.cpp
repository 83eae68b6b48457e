// The E pulses of a program's run as the summary gives them: taken from the
// pins the module takes at each write, with E wherever the cable puts it.
#include "simulator/core/EnablePulses.h"

#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

namespace veldrin::sim {
namespace {

using module::BusDirection;
using module::Register;
using module::fixture::LineLevels;
using module::fixture::ModuleOn;
using module::fixture::ProgramBus;

LineLevels E(bool high, std::uint8_t data = 0x38) {
    return {high, false, Register::Instruction, BusDirection::Write, data};
}

TEST(EnablePulses, ShortestPulseAndGapOfEOnEachCable) {
    // E on pin 1, inverted at the connector (Veldrin's own cable); on pin
    // 16, the one control pin that is not (lcdtime); on data pin 8 (4bit).
    for (const char* wiring : {"veldrin", "lcdtime", "4bit"}) {
        SCOPED_TRACE(wiring);
        ProgramBus bus(ModuleOn(wiring));
        EnablePulses pulses(bus.Module().Options().wiring);
        bus.Module().SetPinListener(&pulses);
        const std::int64_t t = ProgramBus::ReadyNs;
        bus.Set(t, E(true));
        bus.Set(t + 500, E(false));
        bus.Set(t + 1'700, E(true));
        // The data lines change while E is high: no edge of E.
        bus.Set(t + 1'800, E(true, 0x0C));
        bus.Set(t + 1'930, E(false, 0x0C));
        bus.Set(t + 2'930, E(true));
        EXPECT_EQ(pulses.ShortestPulseNs(), std::optional<std::int64_t>(230));
        EXPECT_EQ(pulses.ShortestGapNs(), std::optional<std::int64_t>(1'000));
        EXPECT_TRUE(pulses.High());
        bus.Module().SetPinListener(nullptr);
    }
}

TEST(EnablePulses, ARunWithoutAWholePulseHasNoFigures) {
    ProgramBus bus;
    EnablePulses pulses(bus.Module().Options().wiring);
    bus.Module().SetPinListener(&pulses);
    bus.Set(ProgramBus::ReadyNs, E(false, 0x41)); // data alone
    bus.Set(ProgramBus::ReadyNs + 100, E(true));
    EXPECT_EQ(pulses.ShortestPulseNs(), std::nullopt);
    EXPECT_EQ(pulses.ShortestGapNs(), std::nullopt);
    EXPECT_TRUE(pulses.High());
    bus.Module().SetPinListener(nullptr);
}

} // namespace
} // namespace veldrin::sim
