#pragma once

#include "bench/Distribution.h"

#include <map>
#include <memory>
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

    // The pool's order statistics; null while it holds no sample (its
    // benchmark was filtered out or skipped).
    [[nodiscard]] std::unique_ptr<Distribution> Of(const std::string& name) const {
        const auto found = pools_.find(name);
        if (found == pools_.end() || found->second.empty()) {
            return nullptr;
        }
        return std::make_unique<Distribution>(found->second);
    }

private:
    std::map<std::string, std::vector<double>> pools_;
};

} // namespace veldrin::bench
