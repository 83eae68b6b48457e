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

// When the address counter, as the busy flag's read shows it, takes its new
// value: the datasheet's tADD after the busy flag has fallen.
enum class Moment { WhileBusy, JustBeforeDone, WhenDone, JustBeforeTadd, AtTadd };

struct AddressCase {
    std::string name;
    Register registerSelect;
    std::uint8_t byte;
    std::uint8_t after; // the address counter once updated, from 0x05
};

TEST(AddressCounter, ReadsTheOldAddressUntilTaddAfterTheBusyFlagFell) {
    const AddressCase cases[] = {
        {"data write", Register::Data, 'A', 0x06},
        {"set DDRAM address", Register::Instruction, 0xC0, 0x40},
        {"clear display", Register::Instruction, 0x01, 0x00},
        {"return home", Register::Instruction, 0x02, 0x00},
        {"cursor left", Register::Instruction, 0x10, 0x04},
        {"entry mode set", Register::Instruction, 0x06, 0x05},
    };
    for (const int oscillatorKhz : {270, 190}) {
        for (const AddressCase& c : cases) {
            for (const Moment moment : {Moment::WhileBusy, Moment::JustBeforeDone, Moment::WhenDone,
                                        Moment::JustBeforeTadd, Moment::AtTadd}) {
                ProgramBus bus(On("winamp", oscillatorKhz));
                InitialiseByInstruction(bus, 0x38);
                bus.Instruction(0x85); // address 0x05, tADD and more past
                bus.Wait(Hd44780::AddressUpdateNs(oscillatorKhz));
                bus.Cycle(c.registerSelect, c.byte);
                const std::int64_t latchNs = bus.NextNs() - 200; // E fell 400 ns in
                const std::int64_t doneNs =
                    latchNs + Hd44780::ExecutionTimeNs(c.registerSelect, c.byte, oscillatorKhz);
                const std::int64_t taddNs = doneNs + Hd44780::AddressUpdateNs(oscillatorKhz);
                const std::int64_t readNs = moment == Moment::WhileBusy        ? latchNs + 1'000
                                            : moment == Moment::JustBeforeDone ? doneNs - 1
                                            : moment == Moment::WhenDone       ? doneNs
                                            : moment == Moment::JustBeforeTadd ? taddNs - 1
                                                                               : taddNs;
                bus.WaitUntil(readNs - 300); // ReadCycle reads 300 ns into its cycle
                const bool busy = readNs < doneNs;
                const std::uint8_t address = readNs < taddNs ? 0x05 : c.after;

                SCOPED_TRACE(c.name + " at " + std::to_string(oscillatorKhz) + " kHz, moment " +
                             std::to_string(static_cast<int>(moment)));
                EXPECT_EQ(bus.ReadCycle(Register::Instruction), (busy ? 0x80 : 0x00) | address);
                EXPECT_TRUE(bus.Module().Violations().empty())
                    << bus.Module().Violations().front().Describe();
            }
        }
    }
}

TEST(BusyFlag, ADataReadWhileBusyIsNotTakenAndTheCounterStays) {
    ProgramBus bus(On("winamp"));
    InitialiseByInstruction(bus, 0x38);
    bus.Text("AB");
    bus.Instruction(0x80);
    bus.Cycle(Register::Instruction, 0x14); // cursor right, to 0x01: busy for 37 us
    bus.ReadCycle(Register::Data);          // not taken
    ASSERT_EQ(bus.Module().Violations().size(), 1U);
    EXPECT_EQ(bus.Module().Violations()[0].rule, TimingRule::Busy);
    EXPECT_EQ(bus.Module().Violations()[0].cycle.direction, BusDirection::Read);
    EXPECT_EQ(bus.Module().Reports().LostWrites(), 0); // a read, not a write
    EXPECT_EQ(bus.Module().State().addressCounter, 0x01);

    bus.Wait(40'000);
    EXPECT_EQ(bus.Read(Register::Data), 'B');
    EXPECT_EQ(bus.Module().State().addressCounter, 0x02);
    EXPECT_EQ(bus.Module().Violations().size(), 1U);
}

// A program's bytes on the 4-bit bus as programs send them: both halves
// `halvesNs` apart, then the byte's time; `lose` drops one byte's high
// half, `pause` holds one byte's second half back by 500 us.
struct PairedStream {
    std::int64_t halvesNs = 0;
    std::int64_t byteNs = NibbleWaitNs;
    std::size_t lose = std::string::npos;
    std::size_t pause = std::string::npos;
};

void PairedNibbles(ProgramBus& bus, const std::string& text, const PairedStream& stream) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (i != stream.lose) {
            bus.Cycle(Register::Data, static_cast<std::uint8_t>(byte & 0xF0));
        }
        bus.Wait(stream.halvesNs + (i == stream.pause ? 500'000 : 0));
        bus.Cycle(Register::Data, static_cast<std::uint8_t>(byte << 4));
        bus.Wait(stream.byteNs);
    }
}

TEST(FourBitBus, ALostNibbleIsReportedOnceWithWhenAndTheByteMixedFromTwo) {
    const std::string outOfStep =
        ": the 4-bit bus went out of step here: the controller took the halves of two bytes as "
        "one, data write ";
    const std::string garbage = "; a real module shows garbage until the halves fall in step again";
    struct Case {
        std::string name;
        PairedStream stream;
        std::string shown;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"in step", {}, "ABCDEF", {}},
        {"one byte's halves held apart, as by a preempted program",
         {0, NibbleWaitNs, 99, 2},
         "ABCDEF",
         {}},
        // B's high half lost: its low half pairs with C's high half, and C's
        // low half, sent right after, comes while that byte runs, which puts
        // the bus back in step.
        {"one lost, halves back to back",
         {0, NibbleWaitNs, 1},
         "A$DEF",
         {"at 30.082 ms" + outOfStep + "0x24 ('$')" + garbage,
          "at 30.082 ms: the high nibble 0x3 of a data write came 300 ns after data write 0x24 "
          "('$'), which runs 37.0 us at 270 kHz: a real module ignores it"}},
        // Halves 40 us apart, past the busy time: nothing is lost to it, and
        // every later byte is mixed.
        {"one lost, halves 40 us apart",
         {40'000, 200'000, 1},
         "A$4DT",
         {"at 30.482 ms" + outOfStep + "0x24 ('$')" + garbage}},
    };
    for (const Case& c : cases) {
        ProgramBus bus(On("4bit"));
        InitialiseByInstruction(bus, 0x28);
        bus.WaitUntil(30'000'000);
        PairedNibbles(bus, "ABCDEF", c.stream);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bus.Module().VisibleText(0), Line(c.shown));
        std::vector<std::string> reports;
        for (const TimingViolation& report : bus.Module().Violations()) {
            reports.push_back(report.Describe());
        }
        EXPECT_EQ(reports, c.reports);
    }
}

} // namespace
} // namespace veldrin::module
