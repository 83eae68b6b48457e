// The cursor's blink as both module windows show it: the phase at each time
// on each oscillator, which cell blinks, and when a window's timer runs.
#include "simulator/core/CursorBlink.h"

#include "tests/module/DrivenModule.h"

#include <gtest/gtest.h>

namespace veldrin::sim::glass {
namespace {

using namespace std::chrono_literals;
using module::testing::DisplayOff;
using module::testing::DisplayOnBlinkOnly;
using module::testing::DrivenModule;

// After InitializeDisplay the cursor stands right after "Initialized".
constexpr int CursorRow = 1;
constexpr int CursorColumn = 11;

TEST(CursorBlink, HalfPeriodIs409Point6MsAt250KhzScaledByTheOscillator) {
    struct Case {
        int oscillatorKhz;
        std::chrono::milliseconds halfPeriod;
    };
    const Case cases[] = {
        {250, 205ms}, // 204.8 ms, the datasheet's figure
        {270, 190ms}, // 189.6 ms, the usual oscillator
        {190, 269ms}, // 269.5 ms, a slow clone
        {100, 512ms}, // the slowest oscillator taken
        {1000, 51ms}, // 51.2 ms, the fastest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlinkHalfPeriod(c.oscillatorKhz), c.halfPeriod) << c.oscillatorKhz << " kHz";
    }
}

TEST(CursorBlink, BlockShownInTheFirstHalfPeriodThenEveryOther) {
    struct Case {
        int oscillatorKhz;
        std::chrono::milliseconds sinceStart;
        bool blockShown;
    };
    // clang-format off
    const Case cases[] = {
        {250, 0ms, true}, {250, 204ms, true}, {250, 205ms, false}, {250, 409ms, false},
        {250, 410ms, true}, {250, 615ms, false},
        {250, 205'000ms, true}, // a thousand half periods on
        {270, 189ms, true}, {270, 190ms, false}, {270, 380ms, true},
        {100, 511ms, true}, {100, 512ms, false},
        {1000, 51ms, false}, {1000, 101ms, false}, {1000, 102ms, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(BlockShownAt(c.sinceStart, c.oscillatorKhz), c.blockShown)
            << c.sinceStart.count() << " ms at " << c.oscillatorKhz << " kHz";
    }
}

TEST(CursorBlink, OnlyTheCursorsCellBlinksAndOnlyWithDisplayAndBlinkOn) {
    DrivenModule display;
    display.driver.InitializeDisplay(); // cursor underline on, blink off
    EXPECT_FALSE(Blinking(display.module));
    EXPECT_FALSE(CellBlinks(display.module, CursorRow, CursorColumn));

    display.driver.WriteInstruction(DisplayOnBlinkOnly);
    EXPECT_TRUE(Blinking(display.module));
    EXPECT_TRUE(CellBlinks(display.module, CursorRow, CursorColumn));
    EXPECT_FALSE(CellBlinks(display.module, CursorRow, CursorColumn - 1));
    EXPECT_FALSE(CellBlinks(display.module, 0, CursorColumn));

    display.driver.WriteInstruction(DisplayOff);
    EXPECT_FALSE(Blinking(display.module));
    EXPECT_FALSE(CellBlinks(display.module, CursorRow, CursorColumn));
}

TEST(CursorBlink, TimerRunsWhileACellBlinksAndEachBlinkStartsWithTheBlock) {
    DrivenModule display;
    display.driver.InitializeDisplay();
    CursorBlink blink(display.module.Options().oscillatorKhz);
    EXPECT_EQ(blink.TimerInterval(), 190ms);
    EXPECT_EQ(blink.Follow(display.module), CursorBlink::TimerChange::Keep);
    EXPECT_FALSE(blink.TimerRunning());

    display.driver.WriteInstruction(DisplayOnBlinkOnly);
    EXPECT_EQ(blink.Follow(display.module), CursorBlink::TimerChange::Start);
    EXPECT_TRUE(blink.TimerRunning());
    EXPECT_TRUE(blink.BlockShown());
    blink.Tick();
    EXPECT_FALSE(blink.BlockShown());
    // A change that leaves the blink on keeps its phase.
    display.Send(U"moved");
    EXPECT_EQ(blink.Follow(display.module), CursorBlink::TimerChange::Keep);
    EXPECT_FALSE(blink.BlockShown());
    blink.Tick();
    EXPECT_TRUE(blink.BlockShown());
    blink.Tick();

    display.driver.WriteInstruction(DisplayOff);
    EXPECT_EQ(blink.Follow(display.module), CursorBlink::TimerChange::Stop);
    EXPECT_FALSE(blink.TimerRunning());

    display.driver.WriteInstruction(DisplayOnBlinkOnly);
    EXPECT_EQ(blink.Follow(display.module), CursorBlink::TimerChange::Start);
    EXPECT_TRUE(blink.BlockShown());
}

} // namespace
} // namespace veldrin::sim::glass
