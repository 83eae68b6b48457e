#pragma once

#include "driver/HighResolutionCounter.h"

#include <cstdint>

namespace veldrin {

// The system's monotonic clock counted in nanoseconds. A reading goes through
// the vDSO, not a system call, so the driver's busy wait can poll it at about
// 30 ns a reading; the clock never steps back when the wall clock is set.
class MonotonicCounter final : public HighResolutionCounter {
public:
    static constexpr std::int64_t TicksPerSecond = 1'000'000'000;

    bool QueryPerformanceFrequency(std::int64_t* frequency) override;
    bool QueryPerformanceCounter(std::int64_t* count) override;
};

} // namespace veldrin
