#pragma once

#include <cstdint>
#include <optional>

namespace veldrin::sim {

// The shortest E pulse (rise to fall) and the shortest gap between two
// pulses (fall to the next rise) of a run, from E's level at each write.
class EnablePulses {
public:
    void Observe(std::int64_t timeNs, bool enableHigh) {
        if (enableHigh == high_) {
            return;
        }
        high_ = enableHigh;
        if (enableHigh) {
            if (lastFallNs_) {
                Shorten(shortestGapNs_, timeNs - *lastFallNs_);
            }
            riseNs_ = timeNs;
        } else {
            if (riseNs_) {
                Shorten(shortestPulseNs_, timeNs - *riseNs_);
            }
            lastFallNs_ = timeNs;
        }
    }

    [[nodiscard]] std::optional<std::int64_t> ShortestPulseNs() const { return shortestPulseNs_; }
    [[nodiscard]] std::optional<std::int64_t> ShortestGapNs() const { return shortestGapNs_; }
    [[nodiscard]] bool High() const { return high_; }

private:
    static void Shorten(std::optional<std::int64_t>& shortest, std::int64_t ns) {
        if (!shortest || ns < *shortest) {
            shortest = ns;
        }
    }

    bool high_ = false;
    std::optional<std::int64_t> riseNs_;
    std::optional<std::int64_t> lastFallNs_;
    std::optional<std::int64_t> shortestPulseNs_;
    std::optional<std::int64_t> shortestGapNs_;
};

} // namespace veldrin::sim
