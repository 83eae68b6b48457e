#pragma once

#include "driver/HighResolutionCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace veldrin::testing {

// A platform's counter never steps back: 100,000 readings back to back, each
// no lower than the one before. A clock that the system may set (the wall
// clock) fails this sooner or later; the busy wait needs one that does not.
inline void ExpectReadingsNeverGoBack(HighResolutionCounter& counter) {
    std::int64_t previous = 0;
    counter.QueryPerformanceCounter(&previous);
    for (int i = 0; i < 100'000; ++i) {
        std::int64_t reading = 0;
        counter.QueryPerformanceCounter(&reading);
        ASSERT_GE(reading, previous) << "reading " << i;
        previous = reading;
    }
}

// A reading lies between two readings of the system's own clock taken around
// it: one in other units or from another clock (the wall clock, say) falls
// outside them.
inline void ExpectReadingBetween(HighResolutionCounter& counter,
                                 const std::function<std::int64_t()>& systemReading) {
    const std::int64_t before = systemReading();
    std::int64_t reading = 0;
    EXPECT_TRUE(counter.QueryPerformanceCounter(&reading));
    const std::int64_t after = systemReading();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

} // namespace veldrin::testing
