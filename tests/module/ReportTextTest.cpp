// Each rule and fault of the bus, broken once on a program's port, and the
// words of its report: the cycle it concerned, in figures a person reads,
// and what a real module makes of it.
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include "module/TimingReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veldrin::module {
namespace {

using fixture::LineLevels;
using fixture::ProgramBus;

// Moves a port's lines at exact times and compares the wording of the module's timing reports with
// the text expected. Each row of a parameterised suite gives a cable, an oscillator frequency, a
// function that drives the lines and the reports in their order, and a single test body runs them
// all. Two plain tests then check how times are written and how reports are counted from an
// earlier point. T lies past the 15.0 ms internal reset, so a case that starts there does not
// raise the power-on report as well.
constexpr std::int64_t T = ProgramBus::ReadyNs; // 20 ms: where each case starts

// The defaults, E low and a write, are the levels between two strobes, so a call names only what
// differs from them. The second field, E2, stays low in these levels.
LineLevels Lines(Register registerSelect, std::uint8_t data, bool enable = false,
                 BusDirection readWrite = BusDirection::Write) {
    return {enable, false, registerSelect, readWrite, data};
}

struct ReportCase {
    std::string name;
    // A case that reads needs "winamp", which wires R/W to a pin; "veldrin" ties R/W to ground, so
    // its module sees writes alone.
    std::string wiring;
    // Sets how long an instruction runs, and so how soon the next cycle counts as too early: a
    // data write takes 37.0 us at 270 kHz.
    int oscillatorKhz;
    std::function<void(ProgramBus&)> drive;
    // The complete list in the order the module raised it: one report too many, or two exchanged,
    // fails the case just as a missing one does.
    std::vector<std::string> reports;
};

// googletest finds this operator through the type's namespace and prints a failed case by its
// name; without it the parameter would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const ReportCase& c) {
    return out << c.name;
}

class ReportTexts : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTexts, SayWhatTheCycleWasAndWhatARealModuleMakesOfIt) {
    const ReportCase& c = GetParam();
    // A new module for each case, so neither busy time nor reports carry over from the case
    // before.
    ProgramBus bus(fixture::ModuleOn(c.wiring, 16, 2, c.oscillatorKhz));
    c.drive(bus);
    std::vector<std::string> described;
    for (const TimingViolation& report : bus.Module().Violations()) {
        described.push_back(report.Describe());
    }
    EXPECT_EQ(described, c.reports);
}

// A data write 'A' that keeps every rule: data and RS at T, E high from
// T + 100 to T + 400.
void GoodWrite(ProgramBus& bus, std::uint8_t byte = 'A') {
    bus.Set(T, Lines(Register::Data, byte));
    // The margins are wide on purpose: RS stands 100 ns before E rises (40 needed), E is high for
    // 300 ns (230 needed) and the data stand 400 ns before it falls (80 needed). A line moved
    // after this write is then the one thing that can be reported.
    bus.Set(T + 100, Lines(Register::Data, byte, true));
    bus.Set(T + 400, Lines(Register::Data, byte));
}

// The function at the end names each test after its case. googletest wants these names unique and
// made of letters, digits and underscores, so a new case's name must keep to that.
INSTANTIATE_TEST_SUITE_P(
    EachRule, ReportTexts,
    ::testing::Values(
        ReportCase{"BusyAfterClearOnASlowClone",
                   "veldrin",
                   190,
                   [](ProgramBus& bus) {
                       bus.Cycle(Register::Instruction, 0x01); // latched at T + 400
                       // A Cycle lasts 600 ns: E rises after 100, falls at 400, and 200 more
                       // follow. From one fall to the next rise are thus 300 ns, which the wait
                       // leaves out: T + 600 + 1'699'700 + 100 is 1'700'000 ns after T + 400. At
                       // 270 kHz Clear would be over by then (2.16 ms * 190 / 270 = 1.52 ms), so
                       // it is the slow clock that makes this write come too early.
                       bus.Wait(1'700'000 - 300);              // E rises 1.70 ms after
                       bus.Cycle(Register::Instruction, 0x06);
                   },
                   {"at 21.700 ms: write 0x06 (entry mode set) came 1.70 ms after Clear, which "
                    "runs 2.16 ms at 190 kHz: a real module ignores it"}},
        ReportCase{"BusyAfterADataWrite",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       bus.Cycle(Register::Data, 'H');
                       // E rises again at T + 10'400, which is 10'000 ns after the fall that
                       // latched 'H' and well within its 37.0 us.
                       bus.Wait(10'000 - 300);
                       bus.Cycle(Register::Data, 'i');
                   },
                   {"at 20.010 ms: data write 0x69 ('i') came 10.0 us after data write 0x48 "
                    "('H'), which runs 37.0 us at 270 kHz: a real module ignores it"}},
        ReportCase{"BeforeThePowerOnResetEnds",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       // The 100 ns taken off are the time from a cycle's start to its rise of E,
                       // so E rises at 1'000'000 ns exactly. Time counts from power-on here, not
                       // from T.
                       bus.WaitUntil(1'000'000 - 100);
                       bus.Cycle(Register::Instruction, 0x38);
                   },
                   {"at 1.000 ms: write 0x38 (function set) came 1.00 ms after power-on, within "
                    "the internal reset's 15.0 ms: a real module ignores it"}},
        ReportCase{"ShortPulse",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       bus.Set(T, Lines(Register::Data, 'A'));
                       bus.Set(T + 100, Lines(Register::Data, 'A', true));
                       // E is high from T + 100 to T + 220, 120 ns. The data have stood for 220 ns
                       // by this fall, so their setup time is kept and only the pulse is too
                       // short.
                       bus.Set(T + 220, Lines(Register::Data, 'A'));
                   },
                   {"at 20.000 ms: data write 0x41 ('A'): E was high 120 ns, PWEH needs 230 ns: "
                    "a real module may miss the strobe or latch a wrong byte"}},
        ReportCase{"ShortCycleWhileBusy",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       bus.Set(T, Lines(Register::Data, 'A'));
                       bus.Set(T + 100, Lines(Register::Data, 'A', true));
                       bus.Set(T + 400, Lines(Register::Data, 'A'));
                       bus.Set(T + 450, Lines(Register::Data, 'B'));
                       // This rise breaks two rules at once: it comes 400 ns after the rise at T +
                       // 100, and 100 ns after the fall at T + 400 that started the busy time of
                       // 'A'. The cycle time is reported first, then the busy write. The new byte
                       // at T + 450 keeps its own rules, 50 ns after one fall and 350 ns before
                       // the next.
                       bus.Set(T + 500, Lines(Register::Data, 'B', true));
                       bus.Set(T + 800, Lines(Register::Data, 'B'));
                   },
                   {"at 20.000 ms: data write 0x42 ('B'): E rose 400 ns after its last rise, "
                    "tcycE needs 500 ns: a real module may miss this cycle",
                    "at 20.000 ms: data write 0x42 ('B') came 100 ns after data write 0x41 "
                    "('A'), which runs 37.0 us at 270 kHz: a real module ignores it"}},
        ReportCase{"RegisterSelectInTheWriteThatRaisesE",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       bus.Set(T, Lines(Register::Data, 0x0C));
                       // RS and E change in a single Set, so there is no setup time to give in
                       // nanoseconds and the report says "in the write that raised E" instead. The
                       // wrong register it warns of is the one RS selected before, data.
                       bus.Set(T + 100, Lines(Register::Instruction, 0x0C, true));
                       bus.Set(T + 400, Lines(Register::Instruction, 0x0C));
                   },
                   {"at 20.000 ms: write 0x0C (display on/off control): RS moved in the write "
                    "that raised E, tAS needs 40 ns: a real module may take it as data"}},
        ReportCase{"RegisterSelect5nsAfterEFalls",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       GoodWrite(bus);
                       // The fall was at T + 400, so RS holds for 5 ns of the 10 it needs. The
                       // byte stays 'A' to keep the data hold rule out of this case.
                       bus.Set(T + 405, Lines(Register::Instruction, 'A'));
                   },
                   {"at 20.000 ms: data write 0x41 ('A'): RS moved 5 ns after E fell, tAH needs "
                    "10 ns: a real module may take it as an instruction"}},
        ReportCase{"ReadWrite5nsBeforeERisesAnd3nsAfterItFalls",
                   "winamp",
                   270,
                   [](ProgramBus& bus) {
                       const LineLevels write = Lines(Register::Instruction, 0);
                       LineLevels read = Lines(Register::Instruction, 0, false, BusDirection::Read);
                       bus.Set(T, write);
                       // R/W turns to read only 5 ns before the rise at T + 200, where 40 are
                       // needed.
                       bus.Set(T + 195, read);
                       read.enable = true;
                       bus.Set(T + 200, read);
                       read.enable = false;
                       bus.Set(T + 500, read);
                       // R/W goes back 3 ns after the fall at T + 500. Setup and hold are judged
                       // apart, so this one cycle gives two reports; its pulse of 300 ns is long
                       // enough to add no third.
                       bus.Set(T + 503, write);
                   },
                   {"at 20.000 ms: read of the busy flag and address: R/W moved 5 ns before E "
                    "rose, tAS needs 40 ns: a real module may take it as a write",
                    "at 20.000 ms: read of the busy flag and address: R/W moved 3 ns after E "
                    "fell, tAH needs 10 ns: a real module may take it as a write"}},
        ReportCase{"DataMovedWhileEHighAndTooLateBeforeItFell",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       bus.Set(T, Lines(Register::Data, 'A'));
                       bus.Set(T + 100, Lines(Register::Data, 'A', true));
                       // One move breaks two rules: it comes 230 ns after the rise at T + 100,
                       // while E is high, and 70 ns before the fall at T + 400, where 80 are
                       // needed. The first report names the byte that stood before the move, 'A',
                       // and the second the byte that stands at the fall, 'B'.
                       bus.Set(T + 330, Lines(Register::Data, 'B', true));
                       bus.Set(T + 400, Lines(Register::Data, 'B'));
                   },
                   {"at 20.000 ms: data write 0x41 ('A'): the data lines moved 230 ns after E "
                    "rose, while E was high: a real module latches the byte that stands when E "
                    "falls",
                    "at 20.000 ms: data write 0x42 ('B'): the data lines moved 70 ns before E "
                    "fell, tDSW needs 80 ns: a real module may latch a wrong byte"}},
        ReportCase{"Data5nsAfterEFalls",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       GoodWrite(bus);
                       // Only the data lines move here, 5 ns after the fall, so the report cites
                       // tH; the same delay on RS is reported under tAH.
                       bus.Set(T + 405, Lines(Register::Data, 'B'));
                   },
                   {"at 20.000 ms: data write 0x41 ('A'): the data lines moved 5 ns after E "
                    "fell, tH needs 10 ns: a real module may latch a wrong byte"}},
        ReportCase{"RegisterSelectWhileEHigh",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       bus.Set(T, Lines(Register::Instruction, 0x0C));
                       bus.Set(T + 100, Lines(Register::Instruction, 0x0C, true));
                       // RS moves 100 ns after the rise at T + 100 and 200 ns before the fall. The
                       // report still calls the cycle an instruction, the register RS selected
                       // when E rose.
                       bus.Set(T + 200, Lines(Register::Data, 0x0C, true));
                       bus.Set(T + 400, Lines(Register::Data, 0x0C));
                   },
                   {"at 20.000 ms: write 0x0C (display on/off control): RS moved 100 ns after "
                    "E rose, while E was high: a real module may take the cycle in either "
                    "register"}},
        ReportCase{"ReadBeforeTddr",
                   "winamp",
                   270,
                   [](ProgramBus& bus) { bus.ReadCycle(Register::Instruction, 100); },
                   {"at 20.000 ms: read of the busy flag and address: the port read the data "
                    "lines 100 ns after E rose, before the module's tDDR of 160 ns: on a real "
                    "module the levels read are undefined"}},
        ReportCase{"BothSidesOnTheDataLines",
                   "winamp",
                   270,
                   [](ProgramBus& bus) {
                       // The case writes the port's registers itself, because the levels for a
                       // read come with the data lines turned to input, and that bit has to be
                       // cleared to make both sides drive.
                       LineLevels read = Lines(Register::Instruction, 0, false, BusDirection::Read);
                       auto [data, control] = bus.RegistersFor(read);
                       bus.Port().Write(PortRegister::Data, data, T);
                       // R/W high with the port's outputs still on.
                       control = static_cast<std::uint8_t>(control & ~ControlDataInputBit);
                       bus.Port().Write(PortRegister::Control, control, T);
                       read.enable = true;
                       // The bit is cleared again for the pulse, since RegistersFor works out the
                       // whole control value anew. The mask makes the result an int, hence the
                       // cast in the write below.
                       const auto pulse = bus.RegistersFor(read).second & ~ControlDataInputBit;
                       bus.Port().Write(PortRegister::Control, static_cast<std::uint8_t>(pulse),
                                        T + 100);
                   },
                   {"at 20.000 ms: read of the busy flag and address: the port and the module "
                    "both drive the data lines (R/W high while the port's outputs are on): on "
                    "hardware the two outputs fight, which stresses both and leaves the levels "
                    "undefined; turn the data lines to input (control bit 5) before raising "
                    "R/W"}},
        ReportCase{"DataReadWhileBusy",
                   "winamp",
                   270,
                   [](ProgramBus& bus) {
                       bus.Cycle(Register::Data, 'A');
                       // E rises 300 ns after the fall that latched 'A'. The module does not take
                       // this read, so it is reported as busy alone and not also as a read with no
                       // address set.
                       bus.ReadCycle(Register::Data);
                   },
                   {"at 20.000 ms: data read came 300 ns after data write 0x41 ('A'), which "
                    "runs 37.0 us at 270 kHz: a real module does not take it: the address "
                    "counter stays, and the data lines carry undefined levels"}},
        ReportCase{"DataReadStraightAfterADataWrite",
                   "winamp",
                   270,
                   [](ProgramBus& bus) {
                       // Write leaves the byte time to run, where Cycle does not: the read comes
                       // at 20.038 ms, after the 37.0 us are over, so the missing address is all
                       // that is left to report.
                       bus.Write(Register::Data, 'A');
                       bus.ReadCycle(Register::Data);
                   },
                   {"at 20.038 ms: data read straight after a data write, with no address set "
                    "between: the datasheet gives the byte read as invalid; set the address (or "
                    "shift the cursor) before reading"}},
        ReportCase{"ClaimOnVeldrinsCable",
                   "veldrin",
                   270,
                   [](ProgramBus& bus) {
                       // E and RS rise at the claim; the program's first write
                       // lowers them, the module latching the byte then on the
                       // lines, whose busy time takes the program's first
                       // instruction.
                       bus.Port().WriteAtClaim(0x0C, T - 1'000);
                       // The cycle's first levels, at T, lower the E that the claim raised, and
                       // its own E rises at T + 100: hence the 100 ns in the second report. E had
                       // been high for 1'000 ns by then, so no short pulse is reported.
                       bus.Cycle(Register::Instruction, 0x38);
                   },
                   {"at the port's claim: control 0x0C raises E on this cable; a real module may "
                    "latch a stray byte here",
                    "at 20.000 ms: write 0x38 (function set) came 100 ns after the byte latched "
                    "at the port's claim, which runs 37.0 us at 270 kHz: a real module ignores "
                    "it"}},
        ReportCase{"ClaimOnTheWinampCable",
                   "winamp",
                   270,
                   [](ProgramBus& bus) {
                       // The same control value means something else on this cable. Pins 1 and 14
                       // are inverted, so the clear bits 0 and 1 of 0x0C raise them, here E and
                       // R/W; bit 2 raises pin 16, RS. The claim thus starts a data read, where
                       // Veldrin's cable, with RS on pin 14, starts a data write.
                       bus.Port().WriteAtClaim(0x0C, T - 1'000);
                       bus.Cycle(Register::Instruction, 0x38);
                   },
                   {"at the port's claim: control 0x0C raises E and R/W on this cable; a real "
                    "module drives the data lines against the port's here, and its address "
                    "counter moves on as after a data read",
                    "at 20.000 ms: write 0x38 (function set) came 100 ns after the data read at "
                    "the port's claim, which runs 37.0 us at 270 kHz: a real module ignores "
                    "it"}},
        ReportCase{"HighNibbleWhileBusy",
                   "4bit",
                   270,
                   [](ProgramBus& bus) {
                       bus.Cycle(Register::Instruction, 0x20); // to the 4-bit bus
                       // Longer than the 37.0 us of the instruction before, so that one adds no
                       // busy report.
                       bus.Wait(40'000);
                       bus.Cycle(Register::Data, 0x40);
                       bus.Cycle(Register::Data, 0x10); // 'A'
                       // The low nibble followed the high one after 300 ns without a report, since
                       // the byte runs only once both halves are in. This nibble opens a new byte
                       // and comes too early. Its E rises at T + 40'600 + 1'200 + 100, or 20.0419
                       // ms, which the report cuts to 20.041.
                       bus.Cycle(Register::Data, 0x40);
                   },
                   {"at 20.041 ms: the high nibble 0x4 of a data write came 300 ns after data "
                    "write 0x41 ('A'), which runs 37.0 us at 270 kHz: a real module ignores "
                    "it"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(ReportFigures, DurationsAndMomentsAreWrittenAsAPersonReadsThem) {
    const struct {
        // 64 bits are needed: the last case, 2'500'000'000 ns, is past the range of a signed
        // 32-bit number.
        std::int64_t ns;
        const char* duration;
        const char* moment;
    } cases[] = {
        {120, "120 ns", "0.000 ms"},          {37'000, "37.0 us", "0.037 ms"},
        {52'579, "52.6 us", "0.052 ms"},      {1'700'000, "1.70 ms", "1.700 ms"},
        {54'128'909, "54.1 ms", "54.128 ms"}, {2'500'000'000, "2.50 s", "2500.000 ms"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Duration(c.ns), c.duration);
        EXPECT_EQ(Moment(c.ns), c.moment);
    }
}

// One served program's reports are those that came after its first call:
// counted by rule, the lost writes among them, the summary of them alone.
TEST(ReportCounts, SinceAnEarlierCountTakesOnlyWhatCameAfter) {
    TimingReports reports;
    TimingViolation busyWrite;
    busyWrite.rule = TimingRule::Busy;
    // A busy report counts as a lost write when its cycle is a write, so the direction is set here
    // for LostWrites below.
    busyWrite.cycle.direction = BusDirection::Write;
    TimingViolation shortPulse;
    shortPulse.rule = TimingRule::PulseWidth;
    reports.Add(busyWrite);
    reports.Add(shortPulse);
    // The earlier point is simply a copy of the counts. Adding to `reports` later leaves it as it
    // was.
    const TimingReports earlier = reports;
    EXPECT_EQ(reports.Since(earlier).Summary(""), "timing: no rule broken\n");
    EXPECT_FALSE(reports.Since(earlier).Last());

    // The totals become 2 short pulses and 3 busy writes; less the 1 and 1 counted earlier, that
    // leaves the 1 and 2 expected below.
    reports.Add(shortPulse);
    reports.Add(busyWrite);
    reports.Add(busyWrite);
    const TimingReports since = reports.Since(earlier);
    EXPECT_EQ(since.Total(), 3);
    EXPECT_EQ(since.CountsByRule(), "PWEH 1, busy 2");
    EXPECT_EQ(since.LostWrites(), 2);
    EXPECT_EQ(since.Kept().size(), 3U);
    // An ASSERT, so that the test ends here rather than read a last report that is not there.
    ASSERT_TRUE(since.Last());
    EXPECT_EQ(since.Last()->rule, TimingRule::Busy);
}

} // namespace
} // namespace veldrin::module
