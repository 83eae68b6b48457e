#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veldrin::bench {

// One figure of a benchmark beside its time: a name, a value and its unit
// (empty for a bare ratio).
struct Figure {
    std::string name;
    double value = 0;
    std::string unit;
};

struct Overshoot {
    double medianUs = 0;
    double p99Us = 0;
    double maxUs = 0;
};

[[nodiscard]] Overshoot SummariseOvershoot(std::vector<double> samplesUs);

// A wait's overshoot figures, and, once the bare loop's are known, its median
// and 99th percentile as ratios to the bare loop's from the same run.
[[nodiscard]] std::vector<Figure> OvershootFigures(const Overshoot& overshoot,
                                                   const std::optional<Overshoot>& bareLoop);

// An operation's duration as ratios to its lower bound: the median and the
// largest of its samples.
[[nodiscard]] std::vector<Figure> RatioFigures(std::vector<double> ratios);

} // namespace veldrin::bench
