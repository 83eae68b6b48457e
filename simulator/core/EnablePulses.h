#pragma once

#include "module/CableLines.h"
#include "module/EmulatedPort.h"

#include <cstdint>
#include <optional>

namespace veldrin::sim {

// The shortest E pulse (rise to fall) and the shortest gap between two
// pulses (fall to the next rise) of a run, from the pins the module takes at
// each port write (EmulatedModule::SetPinListener), with E where the cable
// puts it.
class EnablePulses final : public module::PinListener {
public:
    explicit EnablePulses(Wiring wiring);

    void OnPins(std::int64_t timeNs, module::PinLevels pins) override;

    [[nodiscard]] std::optional<std::int64_t> ShortestPulseNs() const { return shortestPulseNs_; }
    [[nodiscard]] std::optional<std::int64_t> ShortestGapNs() const { return shortestGapNs_; }
    // E is high now: the run left it so.
    [[nodiscard]] bool High() const { return high_; }

private:
    module::CablePins cable_;
    bool high_ = false;
    std::optional<std::int64_t> riseNs_;
    std::optional<std::int64_t> lastFallNs_;
    std::optional<std::int64_t> shortestPulseNs_;
    std::optional<std::int64_t> shortestGapNs_;
};

} // namespace veldrin::sim
