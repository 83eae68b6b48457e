#pragma once

#include "driver/HighResolutionCounter.h"

#include <cstdint>

namespace veldrin::testing {

// A counter that never waits in real time: every reading returns the current
// tick and then advances it by a fixed step, so a busy wait of N ticks ends
// after a predictable number of readings.
class VirtualCounter : public HighResolutionCounter {
public:
    explicit VirtualCounter(std::int64_t frequency = 1'000'000, std::int64_t step = 1,
                            std::int64_t start = 0)
        : frequency_(frequency), step_(step), now_(start) {}

    bool QueryPerformanceFrequency(std::int64_t* frequency) override {
        *frequency = frequency_;
        return true;
    }

    bool QueryPerformanceCounter(std::int64_t* count) override {
        *count = now_;
        now_ += step_;
        ++readings_;
        return true;
    }

    // The tick the next reading returns; the port writer stamps writes with it.
    [[nodiscard]] std::int64_t Now() const { return now_; }
    void Set(std::int64_t tick) { now_ = tick; }
    void SetStep(std::int64_t step) { step_ = step; }
    [[nodiscard]] std::int64_t Readings() const { return readings_; }

private:
    std::int64_t frequency_;
    std::int64_t step_;
    std::int64_t now_;
    std::int64_t readings_ = 0;
};

} // namespace veldrin::testing
