#include "platform/linux/MonotonicCounter.h"

#include <chrono>

namespace veldrin {

bool MonotonicCounter::QueryPerformanceFrequency(std::int64_t* frequency) {
    *frequency = TicksPerSecond;
    return true;
}

bool MonotonicCounter::QueryPerformanceCounter(std::int64_t* count) {
    // steady_clock is CLOCK_MONOTONIC, already in nanoseconds: the cast costs
    // nothing.
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    *count = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceBoot).count();
    return true;
}

} // namespace veldrin
