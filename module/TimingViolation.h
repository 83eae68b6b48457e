#pragma once

#include "module/TimingRules.h"

#include <cstdint>
#include <string>

namespace veldrin::module {

// One broken rule of the module's bus timing: when it happened, which rule,
// and the figure measured against the one the datasheet requires.
struct TimingViolation {
    std::int64_t timeNs = 0; // since the module was powered (created)
    TimingRule rule = TimingRule::CycleTime;
    std::int64_t measuredNs = 0;
    std::int64_t requiredNs = 0;

    // One line for a person, e.g. "PWEH 120 ns < 230 ns at 50.000120 ms".
    [[nodiscard]] std::string Describe() const;
};

} // namespace veldrin::module
