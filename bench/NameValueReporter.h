#pragma once

#include <benchmark/benchmark.h>

namespace veldrin::bench {

// Prints each benchmark as "name: value unit" lines: its time per iteration
// (the median over repetitions where it is repeated, else the mean of its one
// run), then each figure it set, or one line saying it was skipped and why.
class NameValueReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
};

} // namespace veldrin::bench
