/*
 * Sorts the samples once on construction, so that each quantile is a plain index lookup; there
 * must be at least one sample.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace veldrin::bench {

// Order statistics of a set of samples; sorts its copy once.
class Distribution {
public:
    explicit Distribution(std::vector<double> samples) : samples_(std::move(samples)) {
        std::sort(samples_.begin(), samples_.end());
    }
    [[nodiscard]] double Quantile(double q) const {
        // Nearest rank, for q from 0 to 1: with 10 samples, 0.5 gives 4.5 + 0.5 = 5, the sixth
        // smallest.
        const auto index =
            static_cast<std::size_t>(q * static_cast<double>(samples_.size() - 1) + 0.5);
        return samples_[index];
    }
    [[nodiscard]] double Median() const { return Quantile(0.5); }
    [[nodiscard]] double Max() const { return samples_.back(); }

private:
    std::vector<double> samples_;
};

} // namespace veldrin::bench
