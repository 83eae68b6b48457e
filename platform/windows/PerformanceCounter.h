#pragma once

#include "driver/HighResolutionCounter.h"

#include <cstdint>

namespace veldrin {

// kernel32's performance counter: QueryPerformanceFrequency and
// QueryPerformanceCounter, each filling the driver's variable and passing on
// the call's success report, which the driver never examines. On Windows XP
// and later both always succeed; the frequency is fixed at boot.
class PerformanceCounter final : public HighResolutionCounter {
public:
    bool QueryPerformanceFrequency(std::int64_t* frequency) override;
    bool QueryPerformanceCounter(std::int64_t* count) override;
};

} // namespace veldrin
