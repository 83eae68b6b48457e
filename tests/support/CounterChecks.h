#pragma once

#include "driver/HighResolutionCounter.h"

#include <gtest/gtest.h>

#include <cstdint>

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

} // namespace veldrin::testing
