#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace veldrin::bench {

// Order statistics of a set of samples; sorts its copy once.
class Distribution {
public:
    explicit Distribution(std::vector<double> samples) : samples_(std::move(samples)) {
        std::sort(samples_.begin(), samples_.end());
    }
    [[nodiscard]] double Quantile(double q) const {
        const auto index =
            static_cast<std::size_t>(q * static_cast<double>(samples_.size() - 1) + 0.5);
        return samples_[index];
    }
    [[nodiscard]] double Median() const { return Quantile(0.5); }
    [[nodiscard]] double Max() const { return samples_.back(); }

private:
    std::vector<double> samples_;
};

// A figure with a unit to the nanosecond in microseconds; a bare ratio to four places.
inline void PrintFigure(const char* name, double value, const char* unit) {
    if (unit[0] == '\0') {
        std::printf("%s: %.4f\n", name, value);
    } else {
        std::printf("%s: %.3f %s\n", name, value, unit);
    }
    std::fflush(stdout);
}

} // namespace veldrin::bench
