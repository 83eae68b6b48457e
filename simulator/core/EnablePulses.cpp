/*
 * Turns the pin levels of successive port writes into edges of E and keeps the shortest high and
 * low times between them; writes that leave E as it was are dropped.
 */
#include "simulator/core/EnablePulses.h"

#include <utility>

namespace veldrin::sim {

namespace {

void Shorten(std::optional<std::int64_t>& shortest, std::int64_t ns) {
    if (!shortest || ns < *shortest) {
        shortest = ns;
    }
}

} // namespace

EnablePulses::EnablePulses(Wiring wiring) : cable_(module::CablePinsOf(wiring)) {}

void EnablePulses::OnPins(std::int64_t timeNs, module::PinLevels pins) {
    const bool enableHigh = module::LineHighOn(cable_, pins, ModuleLine::E);
    if (enableHigh == high_) {
        return;
    }
    high_ = enableHigh;
    if (enableHigh) {
        // The first rise has no fall before it, so it measures no gap.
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

} // namespace veldrin::sim
