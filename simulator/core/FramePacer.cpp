#include "simulator/core/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace veldrin::sim {

namespace {

constexpr double CommonRefreshHertz = 60.0;
constexpr double NsPerSecond = 1e9;

} // namespace

FramePacer::FramePacer(std::int64_t periodNs) : periodNs_(std::max<std::int64_t>(periodNs, 1)) {}

FramePacer::Step FramePacer::Change(std::int64_t nowNs) {
    // A timer that a busy loop kept from firing at the frame's end does not
    // hold the drawing up any longer: the change draws.
    if (!lastDrawnNs_ || nowNs - *lastDrawnNs_ >= periodNs_) {
        lastDrawnNs_ = nowNs;
        waiting_ = false;
        return {true, std::nullopt};
    }
    if (waiting_) {
        return {};
    }
    waiting_ = true;
    return {false, *lastDrawnNs_ + periodNs_ - nowNs};
}

void FramePacer::Fire(std::int64_t nowNs) {
    waiting_ = false;
    lastDrawnNs_ = nowNs;
}

void FramePacer::SetPeriod(std::int64_t periodNs) {
    periodNs_ = std::max<std::int64_t>(periodNs, 1);
}

std::int64_t FramePeriodNs(double hertz) {
    const double rate = hertz > 0 ? hertz : CommonRefreshHertz;
    return static_cast<std::int64_t>(std::llround(NsPerSecond / rate));
}

} // namespace veldrin::sim
