// The module windows' pace: at most one drawing a frame, the first change
// at once, the later ones of a frame together at its end.
#include "simulator/core/FramePacer.h"

#include <gtest/gtest.h>

namespace veldrin::sim {
namespace {

constexpr std::int64_t Frame = 16'000'000; // ns

TEST(FramePacer, FirstChangeDrawsAtOnceAndTheRestOfItsFrameWaitForItsEnd) {
    FramePacer pacer(Frame);
    const FramePacer::Step first = pacer.Change(100);
    EXPECT_TRUE(first.drawNow);
    EXPECT_FALSE(first.waitNs);

    // Changes within the frame: the first of them arms the timer for the
    // frame's end, the others find it armed.
    const FramePacer::Step second = pacer.Change(100 + 4'000'000);
    EXPECT_FALSE(second.drawNow);
    EXPECT_EQ(second.waitNs, Frame - 4'000'000);
    for (const std::int64_t at : {5'000'000, 9'000'000, 15'999'999}) {
        const FramePacer::Step later = pacer.Change(100 + at);
        EXPECT_FALSE(later.drawNow) << at;
        EXPECT_FALSE(later.waitNs) << at;
    }
    EXPECT_TRUE(pacer.Waiting());

    // The timer draws them all; the next frame starts then.
    pacer.Fire(100 + Frame);
    EXPECT_FALSE(pacer.Waiting());
    const FramePacer::Step next = pacer.Change(100 + Frame + 1'000'000);
    EXPECT_FALSE(next.drawNow);
    EXPECT_EQ(next.waitNs, Frame - 1'000'000);
}

TEST(FramePacer, ChangeAfterAQuietFrameDrawsAtOnce) {
    FramePacer pacer(Frame);
    ASSERT_TRUE(pacer.Change(0).drawNow);
    EXPECT_TRUE(pacer.Change(Frame).drawNow);
    EXPECT_TRUE(pacer.Change(5 * Frame).drawNow);
    EXPECT_FALSE(pacer.Waiting());
}

TEST(FramePacer, ChangeAfterTheFramesEndDrawsAlsoWhileItsTimerIsLate) {
    FramePacer pacer(Frame);
    ASSERT_TRUE(pacer.Change(0).drawNow);
    ASSERT_TRUE(pacer.Change(1'000'000).waitNs);
    // The event loop was busy past the frame's end: the next change draws
    // and the timer is no longer waited for.
    const FramePacer::Step late = pacer.Change(Frame + 3'000'000);
    EXPECT_TRUE(late.drawNow);
    EXPECT_FALSE(pacer.Waiting());
}

TEST(FramePacer, PeriodFollowsTheScreensRefreshRate) {
    struct Case {
        double hertz;
        std::int64_t periodNs;
    };
    const Case cases[] = {
        {60.0, 16'666'667}, {144.0, 6'944'444},
        {30.0, 33'333'333}, {0.0, 16'666'667}, // a screen that does not say: 60 Hz
        {-1.0, 16'666'667},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FramePeriodNs(c.hertz), c.periodNs) << c.hertz << " Hz";
    }
    FramePacer pacer(FramePeriodNs(144.0));
    ASSERT_TRUE(pacer.Change(0).drawNow);
    EXPECT_FALSE(pacer.Change(6'000'000).drawNow);
    pacer.SetPeriod(FramePeriodNs(60.0));
    pacer.Fire(7'000'000);
    EXPECT_EQ(pacer.Change(8'000'000).waitNs, 16'666'667 - 1'000'000);
}

} // namespace
} // namespace veldrin::sim
