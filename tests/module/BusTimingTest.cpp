// Hand-made write sequences at chosen nanoseconds, each breaking one rule of
// the HD44780U's write cycle, and what the module makes of them.
#include "tests/module/ModuleBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::module {
namespace {

using fixture::Line;
using fixture::ModuleBus;

// One byte sent to one port register at one moment. A case lists its writes in rising time,
// because the test plays them in list order without sorting.
struct TimedWrite {
    std::int64_t ns = 0; // after ModuleBus::ReadyNs unless the case says otherwise
    std::uint16_t port = 0;
    std::uint8_t value = 0;
};
// Moves the data lines only. RS and E keep their levels, so this write alone latches nothing.
TimedWrite Data(std::int64_t ns, std::uint8_t value) {
    return {ns, DataPort, value};
}
// RS and E travel in the same byte, so one control write can move both lines at the same instant.
// The cases with a setup or hold time of 0 rest on this.
TimedWrite Control(std::int64_t ns, std::uint8_t value) {
    return {ns, ControlPort, value};
}

// One violation as the module must report it, with every figure compared exactly.
struct Expected {
    TimingRule rule;
    // The moment of the write that reveals the break, counted from the case's start: a short pulse
    // shows at E's fall (320), a short cycle at E's next rise (600).
    std::int64_t timeNs;
    // A length of time, so the start is not added to it. The power-on case counts from time zero:
    // a start of 1'000'000 plus 200 gives 1'000'200.
    std::int64_t measuredNs;
    // Stays 0 for the rules that forbid any change while E is high; the measured figure is then
    // the time since E rose, as 450 - 200 = 250.
    std::int64_t requiredNs;
};

// The violations stand in the order the module reports them; an empty list demands that it reports
// none.
struct TimingCase {
    // Becomes part of the GoogleTest name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::vector<TimedWrite> writes;
    std::vector<Expected> violations;
    // Last, so that a case can leave it out; only the power-on case sets its own.
    std::int64_t startNs = ModuleBus::ReadyNs;
};

// GoogleTest prints a failing parameter through this; without it the message would show the
// object's raw bytes.
std::ostream& operator<<(std::ostream& out, const TimingCase& c) {
    return out << c.name;
}

class TimingCases : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingCases, ReportsEachBrokenRuleWithItsFigures) {
    const TimingCase& c = GetParam();
    // A new module for each case, so no busy time or line level carries over from another.
    ModuleBus bus;
    for (const TimedWrite& write : c.writes) {
        bus.At(c.startNs + write.ns, write.port, write.value);
    }

    const auto& reported = bus.Module().Violations();
    // Must stop the test here: the loop runs over the reported violations and would index past the
    // expected ones if there were more.
    ASSERT_EQ(reported.size(), c.violations.size());
    for (std::size_t i = 0; i < reported.size(); ++i) {
        SCOPED_TRACE(reported[i].Describe());
        EXPECT_EQ(reported[i].rule, c.violations[i].rule);
        EXPECT_EQ(reported[i].timeNs, c.startNs + c.violations[i].timeNs);
        EXPECT_EQ(reported[i].measuredNs, c.violations[i].measuredNs);
        EXPECT_EQ(reported[i].requiredNs, c.violations[i].requiredNs);
    }
}

// A data write whose cycle keeps every rule: data at 0, RS at 100, E high
// from 200 to 500.
const std::vector<TimedWrite> GoodDataWrite = {Data(0, 'A'), Control(100, ControlDataRest),
                                               Control(200, ControlDataPulse),
                                               Control(500, ControlDataRest)};

// Takes the first list by value, so GoodDataWrite stays as it is. The added times count from the
// same start, not from the end of the first list, so they must lie beyond 500 here.
std::vector<TimedWrite> Then(std::vector<TimedWrite> first, const std::vector<TimedWrite>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The figures follow from the write times. In ShortEnableCycleWhileBusy, E rises at 200 and 600, a
// cycle of 400 where 500 is required, and the second rise comes 100 after the fall at 500, within
// the 37'000 of the first write. Busy time runs from E's fall to its next rise: after Clear,
// 1'000'500 - 500 is too short, while 1'520'500 - 500 equals the limit and passes. Limits are
// inclusive, as the 10 ns hold case shows too.
INSTANTIATE_TEST_SUITE_P(
    BusTiming, TimingCases,
    ::testing::Values(
        TimingCase{"AWellTimedCycleBreaksNothing", GoodDataWrite, {}},
        TimingCase{"ShortEnablePulse",
                   {Data(0, 'A'), Control(100, ControlDataRest), Control(200, ControlDataPulse),
                    Control(320, ControlDataRest)},
                   {{TimingRule::PulseWidth, 320, 120, 230}}},
        TimingCase{
            "ShortEnableCycleWhileBusy",
            Then(GoodDataWrite, {Control(600, ControlDataPulse), Control(900, ControlDataRest)}),
            {{TimingRule::CycleTime, 600, 400, 500}, {TimingRule::Busy, 600, 100, 37'000}}},
        TimingCase{"RegisterSelectMovedBy30nsBeforeEnableRises",
                   {Data(0, 'A'), Control(170, ControlDataRest), Control(200, ControlDataPulse),
                    Control(500, ControlDataRest)},
                   {{TimingRule::AddressSetup, 200, 30, 40}}},
        TimingCase{"RegisterSelectMovedInTheSameWriteThatRaisesEnable",
                   {Data(0, 'A'), Control(100, ControlInstructionRest),
                    Control(200, ControlDataPulse), Control(500, ControlDataRest)},
                   {{TimingRule::AddressSetup, 200, 0, 40}}},
        TimingCase{"DataSetBarelyBeforeAShortPulseEnds",
                   {Control(100, ControlDataRest), Data(150, 'A'), Control(200, ControlDataPulse),
                    Control(220, ControlDataRest)},
                   {{TimingRule::PulseWidth, 220, 20, 230}, {TimingRule::DataSetup, 220, 70, 80}}},
        TimingCase{
            "DataChangedWhileEnableHigh",
            {Data(0, 'A'), Control(100, ControlDataRest), Control(200, ControlDataPulse),
             Data(450, 'B'), Control(500, ControlDataRest)},
            {{TimingRule::DataWhileEnableHigh, 450, 250, 0}, {TimingRule::DataSetup, 500, 50, 80}}},
        TimingCase{"RegisterSelectChangedWhileEnableHigh",
                   {Data(0, 'A'), Control(100, ControlInstructionRest),
                    Control(200, ControlInstructionPulse), Control(300, ControlDataPulse),
                    Control(500, ControlDataRest)},
                   {{TimingRule::AddressWhileEnableHigh, 300, 100, 0}}},
        TimingCase{"DataChanged5nsAfterEnableFalls",
                   Then(GoodDataWrite, {Data(505, 'B')}),
                   {{TimingRule::DataHold, 505, 5, 10}}},
        TimingCase{
            "DataChanged10nsAfterEnableFallsIsInTime", Then(GoodDataWrite, {Data(510, 'B')}), {}},
        TimingCase{"RegisterSelectChanged5nsAfterEnableFalls",
                   Then(GoodDataWrite, {Control(505, ControlInstructionRest)}),
                   {{TimingRule::AddressHold, 505, 5, 10}}},
        TimingCase{"RegisterSelectMovedInTheSameWriteThatLowersEnable",
                   {Data(0, 0x0C), Control(100, ControlInstructionRest),
                    Control(200, ControlInstructionPulse), Control(500, ControlDataRest)},
                   {{TimingRule::AddressHold, 500, 0, 10}}},
        TimingCase{"NextWriteDuringClearDisplay",
                   {Data(0, 0x01), Control(100, ControlInstructionRest),
                    Control(200, ControlInstructionPulse), Control(500, ControlInstructionRest),
                    Data(1'000'000, 'A'), Control(1'000'100, ControlDataRest),
                    Control(1'000'500, ControlDataPulse), Control(1'000'800, ControlDataRest)},
                   {{TimingRule::Busy, 1'000'500, 1'000'000, 1'520'000}}},
        TimingCase{"NextWriteAfterClearDisplayIsInTime",
                   {Data(0, 0x01), Control(100, ControlInstructionRest),
                    Control(200, ControlInstructionPulse), Control(500, ControlInstructionRest),
                    Data(1'520'000, 'A'), Control(1'520'100, ControlDataRest),
                    Control(1'520'500, ControlDataPulse), Control(1'520'800, ControlDataRest)},
                   {}},
        TimingCase{"NextWriteDuringAnInstruction",
                   {Data(0, 0x0C), Control(100, ControlInstructionRest),
                    Control(200, ControlInstructionPulse), Control(500, ControlInstructionRest),
                    Data(30'000, 'A'), Control(30'100, ControlDataRest),
                    Control(30'500, ControlDataPulse), Control(30'800, ControlDataRest)},
                   {{TimingRule::Busy, 30'500, 30'000, 37'000}}},
        TimingCase{"WriteBeforeThePowerOnResetEnds",
                   {Data(0, 0x0C), Control(100, ControlInstructionRest),
                    Control(200, ControlInstructionPulse), Control(500, ControlInstructionRest)},
                   {{TimingRule::PowerOn, 200, 1'000'200, 15'000'000}},
                   1'000'000}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

TEST(BusTiming, AWriteWhileBusyIsIgnored) {
    ModuleBus bus;
    bus.Text("A");
    // E rises 10 us after 'A' latched: 27 us before the controller is ready.
    const std::int64_t t = bus.NextNs() - 37'000 + 10'000;
    // Data and RS settle before E rises, and E stays high for 300 ns, so being busy is the only
    // rule this cycle breaks.
    bus.At(t, DataPort, 'B');
    bus.At(t + 100, ControlPort, ControlDataRest);
    bus.At(t + 200, ControlPort, ControlDataPulse);
    bus.At(t + 500, ControlPort, ControlDataRest);
    ASSERT_EQ(bus.Module().Violations().size(), 1u);
    EXPECT_EQ(bus.Module().Violations()[0].rule, TimingRule::Busy);
    // 'A' moved the counter to 1; had 'B' been taken it would be 2.
    EXPECT_EQ(bus.Module().State().addressCounter, 1);

    // The lost byte leaves no gap: 'C' lands right beside 'A'.
    bus.Text("C");
    EXPECT_EQ(bus.Module().VisibleText(0), Line("AC"));
}

TEST(BusTiming, AWriteBeforePowerOnEndsIsIgnored) {
    ModuleBus bus;
    bus.At(1'000'000, DataPort, 0x0F); // display, cursor and blink on
    // The cycle itself is well timed, so the one violation counted at the end can only come from
    // the power-on wait.
    bus.At(1'000'100, ControlPort, ControlInstructionRest);
    bus.At(1'000'200, ControlPort, ControlInstructionPulse);
    bus.At(1'000'500, ControlPort, ControlInstructionRest);
    EXPECT_FALSE(bus.Module().State().displayOn);

    // The same byte sent again now takes effect, which shows that the moment and not the value
    // made the first one fail.
    bus.Instruction(0x0F);
    EXPECT_TRUE(bus.Module().State().displayOn);
    EXPECT_EQ(bus.Module().Violations().size(), 1u);
}

TEST(BusTiming, ControllerTakesTheLevelsThatStoodWhileEnableWasHigh) {
    // RS moves to data in the very write that lowers E: the byte still goes
    // to the instruction register, as it stood for the whole pulse.
    ModuleBus bus;
    const std::int64_t t = ModuleBus::ReadyNs;
    // Taken as an instruction, 0x0C turns the display on; taken as data, it would be stored as a
    // character. The two checks at the end tell these apart.
    bus.At(t, DataPort, 0x0C);
    bus.At(t + 100, ControlPort, ControlInstructionRest);
    bus.At(t + 200, ControlPort, ControlInstructionPulse);
    // Breaks the address hold rule, which the table's case with these same times covers; here only
    // the effect on the controller is checked.
    bus.At(t + 500, ControlPort, ControlDataRest);
    EXPECT_TRUE(bus.Module().State().displayOn);
    EXPECT_EQ(bus.Module().VisibleText(0), Line(""));
}

} // namespace
} // namespace veldrin::module
