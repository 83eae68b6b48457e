// The panel's driver on each cable the emulated module knows, with its fixed
// waits or on the busy flag: the greeting and a text on the glass, and no
// timing rule broken.
#include "tests/module/CabledModule.h"
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrin::module {
namespace {

using fixture::Line;
using fixture::ModuleOn;

struct CableCase {
    std::string name;
    std::string wiring;
    bool busyFlag;
};

std::ostream& operator<<(std::ostream& out, const CableCase& c) {
    return out << c.name;
}

void ExpectNoViolation(const EmulatedModule& module) {
    for (const TimingViolation& violation : module.Violations()) {
        ADD_FAILURE() << violation.Describe();
    }
}

class DriverOnCable : public ::testing::TestWithParam<CableCase> {};

TEST_P(DriverOnCable, GreetsAndSendsWithNoViolation) {
    testing::CabledModule display(ModuleOn(GetParam().wiring), GetParam().busyFlag);
    display.driver.InitializeDisplay();
    EXPECT_EQ(display.module.VisibleText(0), Line("LCD"));
    EXPECT_EQ(display.module.VisibleText(1), Line("Initialized"));
    EXPECT_EQ(display.module.Cursor(), (CursorCell{1, 11}));

    display.driver.PendingText = U"Send this data.";
    display.driver.ClearDisplay();
    display.driver.WriteText();
    display.driver.ShowTimeAndDate();
    EXPECT_EQ(display.module.VisibleText(0), Line("Time 12:34:56"));
    EXPECT_EQ(display.module.VisibleText(1), Line("Date 06/05/2024"));
    display.driver.ParkPort();
    ExpectNoViolation(display.module);
}

INSTANTIATE_TEST_SUITE_P(
    Cables, DriverOnCable,
    ::testing::Values(CableCase{"Winamp", "winamp", false}, CableCase{"Lcdtime", "lcdtime", false},
                      CableCase{"FourBit", "4bit", false},
                      CableCase{"SignalNames", "E=STROBE,RS=INIT,RW=AUTOFD,D=2-9", false},
                      CableCase{"FourBitWithRw", "E=1,RS=14,RW=16,D=2-5", false},
                      CableCase{"WinampOnTheBusyFlag", "winamp", true},
                      CableCase{"LcdtimeOnTheBusyFlag", "lcdtime", true},
                      CableCase{"FourBitOnTheBusyFlag", "E=1,RS=14,RW=16,D=2-5", true}),
    [](const ::testing::TestParamInfo<CableCase>& info) { return info.param.name; });

// At 150 kHz Clear takes 2.74 ms, more than the panel's fixed 1.68 ms after
// it: what comes within that time is lost, "LCD", the move to line two and
// "In". On the busy flag nothing is.
TEST(DriverOnSlowModule, TheBusyFlagKeepsTheCharacterThatTheFixedWaitsLose) {
    for (const bool busyFlag : {false, true}) {
        SCOPED_TRACE(busyFlag ? "busy flag" : "fixed waits");
        testing::CabledModule display(ModuleOn("winamp", 16, 2, 150), busyFlag);
        display.driver.InitializeDisplay();
        EXPECT_EQ(display.module.VisibleText(0), Line(busyFlag ? "LCD" : "itialized"));
        EXPECT_EQ(display.module.VisibleText(1), Line(busyFlag ? "Initialized" : ""));
        EXPECT_EQ(display.module.Violations().empty(), busyFlag);
    }
}

} // namespace
} // namespace veldrin::module
