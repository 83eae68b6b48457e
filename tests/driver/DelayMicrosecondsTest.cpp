/*
 * Checks the driver's busy wait reading by reading: which counter reading ends it, how many it
 * takes and what it leaves in CounterStart and CounterNow. A scripted counter feeds known
 * readings, with the frequency set straight on the driver; the last test uses a counter that moves
 * on by itself. The first reading of a wait is its start, and polling goes on until the distance
 * from it reaches the target in ticks, so 40 us at 1 MHz ends at the first reading 40 or more past
 * the start. A distance that does not fit in 64 bits raises OverflowError.
 */
#include "tests/support/RecordingPortWriter.h"
#include "tests/support/TestRig.h"

#include "driver/DisplayDriver.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace veldrin::testing {
namespace {

// A counter that returns a fixed list of readings, then repeats the last one,
// so a test decides exactly what each reading of a wait shows.
class ScriptedCounter : public HighResolutionCounter {
public:
    explicit ScriptedCounter(std::vector<std::int64_t> readings) : readings_(std::move(readings)) {}

    bool QueryPerformanceFrequency(std::int64_t* frequency) override {
        *frequency = 1'000'000;
        return true;
    }
    // The count goes on past the end of the list, so a wait that polls once too often shows in
    // Taken() although the reading itself repeats. The list must hold at least one reading,
    // because the clamp uses size() - 1.
    bool QueryPerformanceCounter(std::int64_t* count) override {
        *count = readings_[std::min(taken_, readings_.size() - 1)];
        ++taken_;
        return true;
    }
    [[nodiscard]] std::size_t Taken() const { return taken_; }

private:
    std::vector<std::int64_t> readings_;
    std::size_t taken_ = 0;
};

// FAIL() records the failure and returns from PortOut only, so the wait still runs to its end and
// the checks after it are made as well.
class NoPort : public PortWriter {
public:
    void PortOut(std::uint16_t, std::uint8_t) override { FAIL() << "a wait wrote a port"; }
};

struct DelayCase {
    const char* name;
    std::int64_t frequency;
    std::int32_t us;
    // The first entry is the start of the wait, the rest are its polls. The last one has to reach
    // the target, since it repeats and the wait would otherwise never end.
    std::vector<std::int64_t> readings;
    // Includes the start reading, so 2 means that the first poll already ended the wait.
    std::size_t expectedReadings;
    std::int64_t expectedNow;
};

// Names the case in test output; the test names stay the same from run to run.
void PrintTo(const DelayCase& c, std::ostream* out) {
    *out << c.name;
}

class DelayMicrosecondsTicks : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayMicrosecondsTicks, StopsAtTheFirstReadingThatReachesTheTarget) {
    const DelayCase& c = GetParam();
    ScriptedCounter counter(c.readings);
    NoPort port;
    DisplayDriver driver(port, counter, TestRig::Windows1252(), std::make_unique<FixedClock>());
    // Replaces whatever frequency the driver held, so a case can run at 0 or at 1 GHz although the
    // scripted counter reports 1 MHz.
    driver.CounterFrequency = c.frequency;

    driver.DelayMicroseconds(c.us);

    EXPECT_EQ(counter.Taken(), c.expectedReadings);
    EXPECT_EQ(driver.CounterStart, c.readings.front());
    EXPECT_EQ(driver.CounterNow, c.expectedNow);
}

// Each case name becomes part of a test name, so it has to be unique and made of letters and
// digits. In ReadingBelowStartGoesOnPolling the distances from 100 are -50, 39 and 40: a negative
// one counts as not yet reached, and the third poll ends the wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelayMicrosecondsTicks,
    ::testing::Values(
        DelayCase{"ZeroRequestEqualReadings", 1'000'000, 0, {100, 100}, 2, 100},
        DelayCase{"NegativeRequest", 1'000'000, -5, {100, 100}, 2, 100},
        DelayCase{"ZeroFrequencyLongRequest", 0, 25000, {7, 7}, 2, 7},
        DelayCase{"OneTickShortGoesOnPolling", 1'000'000, 40, {0, 39, 39, 40}, 4, 40},
        DelayCase{"ExactTargetAtOneMegahertz", 1'000'000, 40, {1000, 1040}, 2, 1040},
        DelayCase{"SecondReadingPastTargetNoPoll", 1'000'000, 40, {0, 500}, 2, 500},
        DelayCase{"ReadingBelowStartGoesOnPolling", 1'000'000, 40, {100, 50, 139, 140}, 4, 140},
        DelayCase{"NanosecondCounter", 1'000'000'000, 40, {0, 39'999, 40'000}, 3, 40'000},
        // 1015 us scaled to seconds first is 1015.0000000000001 ticks at 1 MHz:
        // 1015 ticks fall just short.
        DelayCase{"RequestScaledToSecondsFirst", 1'000'000, 1015, {0, 1015, 1016}, 3, 1016}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

TEST(DelayMicroseconds, TickDifferenceBeyond64BitsRaisesOverflowInsteadOfWrapping) {
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    const std::pair<std::int64_t, std::int64_t> readings[] = {
        {lowest, highest}, // would wrap to -1
        {highest, lowest}, // would wrap to 1
        {-2, highest - 1}, // one past the largest difference
    };
    for (const auto& [start, now] : readings) {
        SCOPED_TRACE(std::to_string(start) + " then " + std::to_string(now));
        ScriptedCounter counter({start, now});
        NoPort port;
        DisplayDriver driver(port, counter, TestRig::Windows1252(), std::make_unique<FixedClock>());
        driver.CounterFrequency = 1'000'000;

        try {
            driver.DelayMicroseconds(40);
            ADD_FAILURE() << "no overflow";
        } catch (const OverflowError& error) {
            EXPECT_NE(std::string(error.what()).find("too far apart"), std::string::npos)
                << error.what();
        }
        // The very first difference must raise. A wrapped -1 or 1 would lie below the 40 ticks
        // asked for, and the repeated last reading would keep the wait polling for ever. Both
        // readings are already stored when the error leaves the driver.
        EXPECT_EQ(counter.Taken(), 2u);
        EXPECT_EQ(driver.CounterStart, start);
        EXPECT_EQ(driver.CounterNow, now);
    }
}

TEST(DelayMicroseconds, LargestTickDifferenceStillCounts) {
    // From -1 to the maximum less 1 is exactly 2^63 - 1 ticks, the largest difference that fits;
    // starting at -2, as in the test above, is one too many.
    ScriptedCounter counter({-1, std::numeric_limits<std::int64_t>::max() - 1});
    NoPort port;
    DisplayDriver driver(port, counter, TestRig::Windows1252(), std::make_unique<FixedClock>());
    driver.CounterFrequency = 1'000'000;
    driver.DelayMicroseconds(40);
    EXPECT_EQ(counter.Taken(), 2u);
}

TEST(DelayMicroseconds, LargestRequestHasAnExactFiniteTarget) {
    // 2^31 - 1 us at 1 MHz is 2147483647 ticks: one short goes on, the
    // exact count ends it.
    const std::int64_t target = std::numeric_limits<std::int32_t>::max();
    ScriptedCounter counter({0, target - 1, target});
    NoPort port;
    DisplayDriver driver(port, counter, TestRig::Windows1252(), std::make_unique<FixedClock>());
    driver.CounterFrequency = 1'000'000;

    driver.DelayMicroseconds(std::numeric_limits<std::int32_t>::max());

    EXPECT_EQ(counter.Taken(), 3u);
    EXPECT_EQ(driver.CounterNow, target);
}

TEST(DelayMicroseconds, AFloatingPointFlagLeftRaisedByTheCallerIsNoFault) {
    ScriptedCounter counter({0, 40});
    NoPort port;
    DisplayDriver driver(port, counter, TestRig::Windows1252(), std::make_unique<FixedClock>());
    driver.CounterFrequency = 1'000'000;
    std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);

    driver.DelayMicroseconds(40);

    // Cleared before the checks so that the raised flags do not carry over into later tests in the
    // same process.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(counter.Taken(), 2u);
    EXPECT_EQ(driver.CounterNow, 40);
}

TEST(DelayMicroseconds, EachWaitTakesFreshReadings) {
    VirtualCounter counter(1'000'000, 1, 500);
    NoPort port;
    DisplayDriver driver(port, counter, TestRig::Windows1252(), std::make_unique<FixedClock>());
    driver.CounterFrequency = 1'000'000;

    driver.DelayMicroseconds(40);
    EXPECT_EQ(driver.CounterStart, 500);
    EXPECT_EQ(driver.CounterNow, 540);
    driver.DelayMicroseconds(1);
    EXPECT_EQ(driver.CounterStart, 541);
    EXPECT_EQ(driver.CounterNow, 542);
    // The first wait reads 500 to 540, which is 41 readings for 40 us, and the second reads 541
    // and 542. With one tick per reading, a wait of n us from 1 up therefore uses n + 1 ticks.
    EXPECT_EQ(counter.Readings(), 41 + 2);
}

} // namespace
} // namespace veldrin::testing
