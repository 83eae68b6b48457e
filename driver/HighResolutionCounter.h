#pragma once

#include <cstdint>

namespace veldrin {

// The driver's one source of time: a tick count at a fixed frequency. Each
// query fills the variable it is given and reports success; the driver never
// examines that report.
class HighResolutionCounter {
public:
    virtual ~HighResolutionCounter() = default;
    virtual bool QueryPerformanceFrequency(std::int64_t* frequency) = 0;
    virtual bool QueryPerformanceCounter(std::int64_t* count) = 0;
};

} // namespace veldrin
