// A program's own port: the registers as a real port reads them back, and
// each named cable and a map of one's own carrying text and reads.
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrin::module {
namespace {

using fixture::InitialiseByInstruction;
using fixture::Line;
using fixture::LineLevels;
using fixture::ProgramBus;

ModuleOptions On(const std::string& wiring) {
    return fixture::ModuleOn(wiring);
}

TEST(ProgramPort, RegistersReadBackAsOnARealPort) {
    ProgramBus bus(On("winamp"));
    TimedPort& port = bus.Port();
    port.Write(PortRegister::Data, 0x5A, 1'000);
    port.Write(PortRegister::Control, 0x0F, 1'000); // E, R/W and E2 low, RS high
    port.Write(PortRegister::Status, 0x00, 1'000);  // an input: nothing happens
    EXPECT_EQ(port.Read(PortRegister::Data, 2'000), 0x5A);
    EXPECT_EQ(port.Read(PortRegister::Control, 2'000), 0xCF);
    // Nothing drives the status pins: bits 0-6 read high, bit 7 (pin 11) inverted.
    EXPECT_EQ(port.Read(PortRegister::Status, 2'000), 0x7F);
    // Data lines turned to input with the module not reading out: all high.
    port.Write(PortRegister::Control, 0x2F, 3'000);
    EXPECT_EQ(port.Read(PortRegister::Data, 4'000), 0xFF);
    EXPECT_EQ(port.Read(PortRegister::Control, 4'000), 0xEF);
    EXPECT_TRUE(bus.Module().Violations().empty());
}

TEST(ProgramPort, BothSidesDrivingTheDataLinesIsReported) {
    ProgramBus bus(On("winamp"));
    LineLevels read{false, false, Register::Instruction, BusDirection::Read, 0};
    auto [data, control] = bus.RegistersFor(read);
    control = static_cast<std::uint8_t>(control & ~ControlDataInputBit); // the port still drives
    bus.Port().Write(PortRegister::Data, data, ProgramBus::ReadyNs);
    bus.Port().Write(PortRegister::Control, control, ProgramBus::ReadyNs);
    read.enable = true;
    const auto pulse = bus.RegistersFor(read).second & ~ControlDataInputBit;
    bus.Port().Write(PortRegister::Control, static_cast<std::uint8_t>(pulse),
                     ProgramBus::ReadyNs + 100);

    ASSERT_EQ(bus.Module().Violations().size(), 1U);
    EXPECT_EQ(bus.Module().Violations()[0].rule, TimingRule::BusContention);
    EXPECT_EQ(bus.Module().Violations()[0].timeNs, ProgramBus::ReadyNs + 100);
    EXPECT_NE(bus.Module().Violations()[0].Describe().find("both drive the data lines"),
              std::string::npos);
}

TEST(ProgramPort, TheClaimsPulseLatchesAStrayByteAndMakesOneReport) {
    // The data register still holds 'X' when the claim raises E and RS on
    // Veldrin's cable; the program's first control write lowers them.
    ProgramBus bus(On("veldrin"));
    bus.Port().Write(PortRegister::Data, 'X', ProgramBus::ReadyNs);
    bus.Port().WriteAtClaim(0x0C, ProgramBus::ReadyNs + 1'000);
    bus.Port().Write(PortRegister::Control, ControlInstructionRest, ProgramBus::ReadyNs + 2'000);

    EXPECT_EQ(bus.Module().State().ddram[0], 'X');
    EXPECT_EQ(bus.Module().State().addressCounter, 1);
    // Its RS set-up and hold broken in the same writes as E: one report.
    ASSERT_EQ(bus.Module().Reports().Total(), 1);
    EXPECT_EQ(bus.Module().Violations()[0].rule, TimingRule::PortClaim);

    // A claim that puts back a control value with E low strobes nothing.
    bus.Wait(100'000);
    bus.Port().WriteAtClaim(ControlInstructionRest, bus.NextNs());
    EXPECT_EQ(bus.Module().Reports().Total(), 1);
}

struct CableCase {
    std::string name;
    std::string wiring;
    std::uint8_t functionSet;
};

std::ostream& operator<<(std::ostream& out, const CableCase& c) {
    return out << c.name;
}

class Cables : public ::testing::TestWithParam<CableCase> {};

TEST_P(Cables, CarryTextAndReadTheBusyFlagAndAddressBack) {
    const CableCase& c = GetParam();
    ProgramBus bus(On(c.wiring));
    InitialiseByInstruction(bus, c.functionSet);
    bus.Text("Hello");
    bus.Instruction(0xC0);
    bus.Text("glass");

    EXPECT_EQ(bus.Module().VisibleText(0), Line("Hello"));
    EXPECT_EQ(bus.Module().VisibleText(1), Line("glass"));
    EXPECT_EQ(bus.Module().State().eightBitBus, (c.functionSet & 0x10) != 0);
    EXPECT_TRUE(bus.Module().Violations().empty()) << bus.Module().Violations().front().Describe();

    const bool readable = bus.Module().Options().wiring.PinOf(ModuleLine::RW).has_value();
    if (!readable) {
        return; // R/W grounded: the module never drives the lines
    }
    // The address counter reads its new value tADD after the busy flag fell.
    const std::int64_t addressUpdateNs = Hd44780::AddressUpdateNs(DefaultOscillatorKhz);
    bus.Wait(addressUpdateNs);
    EXPECT_EQ(bus.Read(Register::Instruction), 0x45); // idle, address 0x45
    // A home makes it busy, the address still as before it; a data read
    // returns the byte and moves on.
    bus.Cycle(Register::Instruction, (c.functionSet & 0x10) != 0 ? 0x02 : 0x00);
    if ((c.functionSet & 0x10) == 0) {
        bus.Cycle(Register::Instruction, 0x20);
    }
    EXPECT_EQ(bus.Read(Register::Instruction), 0x80 | 0x45);
    bus.Wait(Hd44780::ClearOrHomeNs + addressUpdateNs);
    EXPECT_EQ(bus.Read(Register::Instruction), 0x00);
    EXPECT_EQ(bus.Read(Register::Data), 'H');
    EXPECT_EQ(bus.Module().State().addressCounter, 0x01);
    EXPECT_TRUE(bus.Module().Violations().empty()) << bus.Module().Violations().front().Describe();
}

INSTANTIATE_TEST_SUITE_P(
    EachWiring, Cables,
    ::testing::Values(CableCase{"veldrin", "veldrin", 0x38}, CableCase{"winamp", "winamp", 0x38},
                      CableCase{"lcdtime", "lcdtime", 0x38}, CableCase{"fourBit", "4bit", 0x28},
                      CableCase{"winampOnFourBits", "winamp", 0x28},
                      CableCase{"customEightBit", "E=17,RS=16,RW=1,D=9-2", 0x38},
                      CableCase{"customFourBit", "E=14,RS=1,RW=16,D=6-9", 0x28}),
    [](const ::testing::TestParamInfo<CableCase>& info) { return info.param.name; });

TEST(ProgramPort, StatusPinsCarryReadsWhereTheCableWiresDataThere) {
    // D4-D7 on the status inputs: writes cannot reach them, reads can.
    ProgramBus bus(On("E=1,RS=14,RW=16,D4=15,D5=13,D6=12,D7=11"));
    EXPECT_EQ(bus.ReadCycle(Register::Instruction), 0x00); // 8-bit, idle, address 0
    bus.Cycle(Register::Instruction, 0x00);                // D4-D7 float high: 0xF0
    EXPECT_EQ(bus.ReadCycle(Register::Instruction) & 0x80, 0x80);
}

TEST(ProgramPort, DataReadBeforeTddrFindsTheLinesUndriven) {
    ProgramBus bus(On("winamp"));
    EXPECT_EQ(bus.ReadCycle(Register::Instruction, 100), 0xFF);
    ASSERT_EQ(bus.Module().Violations().size(), 1U);
    EXPECT_EQ(bus.Module().Violations()[0].rule, TimingRule::DataDelay);
    EXPECT_EQ(bus.Module().Violations()[0].measuredNs, 100);
    EXPECT_EQ(bus.ReadCycle(Register::Instruction, 160), 0x00);
}

} // namespace
} // namespace veldrin::module
