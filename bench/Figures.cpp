/*
 * Reduces raw samples to named figures through Distribution: overshoots pass through a summary
 * first, so that one run's summary can be the base of another's ratios, while ratio samples become
 * figures directly.
 */
#include "bench/Figures.h"

#include "bench/Distribution.h"

#include <utility>

namespace veldrin::bench {

Overshoot SummariseOvershoot(std::vector<double> samplesUs) {
    const Distribution overshoot(std::move(samplesUs));
    // With 100 samples the 99th percentile is index 98 (98.01 + 0.5, cut), the second largest;
    // with 50 or fewer it equals the maximum.
    return {overshoot.Median(), overshoot.Quantile(0.99), overshoot.Max()};
}

std::vector<Figure> OvershootFigures(const Overshoot& overshoot,
                                     const std::optional<Overshoot>& bareLoop) {
    std::vector<Figure> figures{{"overshoot median", overshoot.medianUs, "us"},
                                {"overshoot p99", overshoot.p99Us, "us"},
                                {"overshoot max", overshoot.maxUs, "us"}};
    // Without a bare loop only the three absolute figures are returned.
    if (bareLoop) {
        figures.push_back(
            {"overshoot median ratio to bare loop", overshoot.medianUs / bareLoop->medianUs, ""});
        figures.push_back(
            {"overshoot p99 ratio to bare loop", overshoot.p99Us / bareLoop->p99Us, ""});
    }
    return figures;
}

std::vector<Figure> RatioFigures(std::vector<double> ratios) {
    const Distribution distribution(std::move(ratios));
    return {{"ratio to lower bound, median", distribution.Median(), ""},
            {"ratio to lower bound, max", distribution.Max(), ""}};
}

} // namespace veldrin::bench
