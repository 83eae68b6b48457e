// The 4-bit bus, the busy flag and execution times at the module's
// oscillator, with what a lost write or nibble does to the glass.
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::module {
namespace {

using fixture::InitialiseByInstruction;
using fixture::Line;
using fixture::ProgramBus;

ModuleOptions On(const std::string& wiring, int oscillatorKhz = DefaultOscillatorKhz) {
    return fixture::ModuleOn(wiring, 16, 2, oscillatorKhz);
}

constexpr std::int64_t NibbleWaitNs = 40'000;

void Nibbles(ProgramBus& bus, const std::vector<std::uint8_t>& nibbles) {
    for (const std::uint8_t nibble : nibbles) {
        bus.Cycle(Register::Data, static_cast<std::uint8_t>(nibble << 4));
        bus.Wait(NibbleWaitNs);
    }
}

TEST(FourBitBus, InitialisationByInstructionFindsTheBytesFromAnyNibblePhase) {
    // Already on the 4-bit bus with half a byte taken, as after a program
    // that stopped mid-byte: the three 0x3 nibbles bring it back to 8 bits
    // whatever came before, and 0x2 then to 4 bits in step.
    ProgramBus bus(On("4bit"));
    InitialiseByInstruction(bus, 0x28);
    Nibbles(bus, {0x4});
    InitialiseByInstruction(bus, 0x28);
    bus.Text("Nibbles");

    EXPECT_FALSE(bus.Module().State().eightBitBus);
    EXPECT_TRUE(bus.Module().State().twoLines);
    EXPECT_EQ(bus.Module().VisibleText(0), Line("Nibbles"));
    EXPECT_TRUE(bus.Module().Violations().empty());
}

TEST(FourBitBus, ALostOrExtraNibbleShiftsEveryLaterByte) {
    // "C4C4" is 0x43 0x34 0x43 0x34: nibbles 4 3 3 4 4 3 3 4.
    struct Case {
        std::string name;
        std::vector<std::uint8_t> nibbles;
        std::string shown;
    };
    const Case cases[] = {
        {"in step", {4, 3, 3, 4, 4, 3, 3, 4}, "C4C4"},
        {"first lost", {3, 4, 4, 3, 3, 4}, "4C4"},
        {"one lost in the middle", {4, 3, 3, 4, 3, 3, 4}, "C43"},
        {"one extra in front", {3, 4, 3, 3, 4, 4, 3, 3, 4}, "43D3"},
    };
    for (const Case& c : cases) {
        ProgramBus bus(On("4bit"));
        InitialiseByInstruction(bus, 0x28);
        Nibbles(bus, c.nibbles);
        EXPECT_EQ(bus.Module().VisibleText(0), Line(c.shown)) << c.name;
    }
}

struct BusyCase {
    std::string name;
    std::string wiring;
    int oscillatorKhz;
    std::int64_t afterClearNs; // from E's fall that latched Clear
    bool busy;
};

std::ostream& operator<<(std::ostream& out, const BusyCase& c) {
    return out << c.name;
}

class BusyFlag : public ::testing::TestWithParam<BusyCase> {};

TEST_P(BusyFlag, ReadsBusyForExactlyTheClearsTimeAtTheOscillator) {
    const BusyCase& c = GetParam();
    ProgramBus bus(On(c.wiring, c.oscillatorKhz));
    InitialiseByInstruction(bus, bus.Module().Options().wiring.FourBit() ? 0x28 : 0x38);
    bus.Text("AB");
    bus.Write(Register::Instruction, 0x01);
    // Write waited the Clear's time after its (last) cycle; step back to the
    // E fall that latched it (400 ns into that 600 ns cycle), then forward to
    // the read's moment (300 ns into its first cycle).
    const std::int64_t clearFallNs =
        bus.NextNs() - Hd44780::ExecutionTimeNs(Register::Instruction, 0x01, c.oscillatorKhz) - 200;
    bus.WaitUntil(clearFallNs + c.afterClearNs - 300);

    // The address counter reads as before the Clear (2, after "AB") until
    // tADD after the busy flag has fallen.
    EXPECT_EQ(bus.Read(Register::Instruction), c.busy ? 0x82 : 0x02);
    EXPECT_EQ(bus.Module().VisibleText(0), Line(""));
    EXPECT_TRUE(bus.Module().Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ClearAtTwoClocks, BusyFlag,
    ::testing::Values(BusyCase{"at270JustBefore", "winamp", 270, 1'519'999, true},
                      BusyCase{"at270WhenDone", "winamp", 270, 1'520'000, false},
                      BusyCase{"at190AfterThe270Time", "winamp", 190, 1'520'000, true},
                      BusyCase{"at190JustBefore", "winamp", 190, 2'159'999, true},
                      BusyCase{"at190WhenDone", "winamp", 190, 2'160'000, false},
                      BusyCase{"fourBitAt190Busy", "E=1,RS=16,RW=14,D=6-9", 190, 2'000'000, true},
                      BusyCase{"fourBitAt190Done", "E=1,RS=16,RW=14,D=6-9", 190, 2'160'000, false}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

TEST(BusyTime, InstructionsScaleWithTheOscillator) {
    EXPECT_EQ(Hd44780::ExecutionTimeNs(Register::Data, 'A', 270), 37'000);
    EXPECT_EQ(Hd44780::ExecutionTimeNs(Register::Data, 'A', 190), 52'579); // 37 us x 270/190
    EXPECT_EQ(Hd44780::ExecutionTimeNs(Register::Instruction, 0x02, 190), 2'160'000);
    EXPECT_EQ(Hd44780::ExecutionTimeNs(Register::Instruction, 0x01, 540), 760'000);
}

TEST(BusyTime, AWriteWhileBusyIsReportedAndLostOnTheGlass) {
    // The 1.64 ms that suffice after Clear at 250-270 kHz, on a clone at
    // 190 kHz: the character that follows comes too early and never shows.
    struct Case {
        int oscillatorKhz;
        std::string shown;
        std::size_t violations;
    };
    for (const Case& c : {Case{270, "Hi", 0}, Case{190, "i", 1}}) {
        ProgramBus bus(On("veldrin", c.oscillatorKhz));
        InitialiseByInstruction(bus, 0x38);
        bus.Cycle(Register::Instruction, 0x01);
        bus.Wait(1'640'000);
        bus.Cycle(Register::Data, 'H');
        bus.Wait(600'000);
        bus.Cycle(Register::Data, 'i');
        bus.Wait(60'000);

        SCOPED_TRACE(c.oscillatorKhz);
        EXPECT_EQ(bus.Module().VisibleText(0), Line(c.shown));
        ASSERT_EQ(bus.Module().Violations().size(), c.violations);
        for (const TimingViolation& violation : bus.Module().Violations()) {
            EXPECT_EQ(violation.rule, TimingRule::Busy) << violation.Describe();
        }
    }
}

} // namespace
} // namespace veldrin::module
