#include "module/TimingViolation.h"

#include <cstdio>

namespace veldrin::module {

namespace {

// "50.000120 ms": the time in milliseconds to the nanosecond.
std::string Milliseconds(std::int64_t ns) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%06lld ms", static_cast<long long>(ns / 1'000'000),
                  static_cast<long long>(ns % 1'000'000));
    return text;
}

} // namespace

std::string TimingViolation::Describe() const {
    const std::string name(RuleName(rule));
    // A line that moved while E was high has no required figure: only when.
    if (rule == TimingRule::DataWhileEnableHigh || rule == TimingRule::RsWhileEnableHigh) {
        return name + " (" + std::to_string(measuredNs) + " ns after E rose) at " +
               Milliseconds(timeNs);
    }
    if (rule == TimingRule::BusContention) {
        return name + " (the port drives the data lines while the module reads out) at " +
               Milliseconds(timeNs);
    }
    return name + " " + std::to_string(measuredNs) + " ns < " + std::to_string(requiredNs) +
           " ns at " + Milliseconds(timeNs);
}

} // namespace veldrin::module
