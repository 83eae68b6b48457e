#include "platform/linux/MonotonicCounter.h"

#include "tests/support/CounterChecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace veldrin {
namespace {

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(MonotonicCounterTest, CountsNanoseconds) {
    MonotonicCounter counter;
    std::int64_t frequency = 0;
    EXPECT_TRUE(counter.QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 1'000'000'000);
}

// A reading in other units or from another clock (the wall clock, say) falls
// outside the monotonic clock's readings taken around it.
TEST(MonotonicCounterTest, ReadsTheMonotonicClock) {
    MonotonicCounter counter;
    testing::ExpectReadingBetween(counter, SteadyNanoseconds);
}

TEST(MonotonicCounterTest, ReadingsNeverGoBack) {
    MonotonicCounter counter;
    testing::ExpectReadingsNeverGoBack(counter);
}

} // namespace
} // namespace veldrin
