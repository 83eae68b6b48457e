#pragma once

#ifdef _WIN32
#include "platform/windows/LocaleFormatClock.h"
#include "platform/windows/PerformanceCounter.h"
#else
#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/StrftimeClock.h"
#endif

#include <cstdint>
#include <memory>

namespace veldrin::bench {

// The counter that the panel's driver waits on, on the platform the bench is
// built for: the monotonic clock's nanoseconds on Linux, the performance
// counter on Windows.
#ifdef _WIN32
using PlatformCounter = PerformanceCounter;
using PlatformClock = LocaleFormatClock;
#else
using PlatformCounter = MonotonicCounter;
using PlatformClock = StrftimeClock;
#endif

// The platform's counter with its frequency read once, for timing samples in
// microseconds whatever the counter's tick.
class BenchClock {
public:
    BenchClock() { counter_.QueryPerformanceFrequency(&frequency_); }

    [[nodiscard]] std::int64_t Now() {
        std::int64_t now = 0;
        counter_.QueryPerformanceCounter(&now);
        return now;
    }
    [[nodiscard]] double Microseconds(std::int64_t ticks) const {
        return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency_);
    }
    [[nodiscard]] std::int64_t Ticks(std::int64_t us) const { return us * frequency_ / 1'000'000; }
    [[nodiscard]] PlatformCounter& Counter() { return counter_; }

private:
    PlatformCounter counter_;
    std::int64_t frequency_ = 0;
};

} // namespace veldrin::bench
