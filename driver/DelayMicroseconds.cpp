#include "driver/DisplayDriver.h"
#include "driver/WaitTarget.h"

#include <limits>
#include <string>

namespace veldrin {

namespace {

// The elapsed count of a wait. Two readings more than 2^63 - 1 ticks apart
// cannot be told from a short wait once the difference wraps, so that is an
// error rather than a wrong answer.
std::int64_t ElapsedTicks(std::int64_t start, std::int64_t now) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    if ((start < 0 && now > highest + start) || (start > 0 && now < lowest + start)) {
        throw OverflowError("Overflow: the counter readings " + std::to_string(start) + " and " +
                            std::to_string(now) +
                            " are too far apart for a 64-bit tick difference");
    }
    return now - start;
}

} // namespace

void DisplayDriver::DelayMicroseconds(std::int32_t us) {
    // Worked out before the first reading so that its cost is not part of the
    // measured wait; a fault raises before any reading.
    const double target =
        WaitTargetTicks(static_cast<double>(us), static_cast<double>(CounterFrequency));

    counter_.QueryPerformanceCounter(&CounterStart);
    counter_.QueryPerformanceCounter(&CounterNow);
    while (static_cast<double>(ElapsedTicks(CounterStart, CounterNow)) < target) {
        counter_.QueryPerformanceCounter(&CounterNow);
    }
}

} // namespace veldrin
