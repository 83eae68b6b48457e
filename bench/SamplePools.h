#pragma once

#include <map>
#include <string>
#include <vector>

namespace veldrin::bench {

// The samples of each measured thing, gathered over every repetition of its
// benchmark (--benchmark_repetitions), so that the figures printed once the
// run is over describe all of them: medians and percentiles of the whole
// pool, its true maximum, and ratios between two pools' figures.
class SamplePools {
public:
    // The pool of `name`; the same name gives the same pool, across repetitions.
    std::vector<double>& Pool(const std::string& name) { return pools_[name]; }

    // Whether the pool holds a sample: not when its benchmark was filtered
    // out or skipped.
    [[nodiscard]] bool Holds(const std::string& name) const {
        const auto found = pools_.find(name);
        return found != pools_.end() && !found->second.empty();
    }
    // A copy of the pool's samples, for a summary that sorts them.
    [[nodiscard]] std::vector<double> Samples(const std::string& name) const {
        const auto found = pools_.find(name);
        return found == pools_.end() ? std::vector<double>{} : found->second;
    }

private:
    std::map<std::string, std::vector<double>> pools_;
};

} // namespace veldrin::bench
