#include "driver/DisplayDriver.h"

#include <cfenv>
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
    // The target in ticks: the request scaled to seconds first, the frequency
    // last, with no division. It is worked out before the first reading so
    // that its cost is not part of the measured wait.
    // The volatile stores keep the multiplications ahead of the flag test.
    std::feclearexcept(FE_ALL_EXCEPT);
    const volatile double seconds = static_cast<double>(us) * 0.000001;
    const volatile double product = static_cast<double>(CounterFrequency) * seconds;
    if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
        throw FloatingPointError("Floating-point fault while computing the target of a " +
                                 std::to_string(us) + " us wait at " +
                                 std::to_string(CounterFrequency) + " ticks per second");
    }
    const double target = product;

    counter_.QueryPerformanceCounter(&CounterStart);
    counter_.QueryPerformanceCounter(&CounterNow);
    while (static_cast<double>(ElapsedTicks(CounterStart, CounterNow)) < target) {
        counter_.QueryPerformanceCounter(&CounterNow);
    }
}

} // namespace veldrin
