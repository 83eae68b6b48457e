#pragma once

#include <benchmark/benchmark.h>

namespace veldrin::bench {

// Prints the median of each repeated benchmark as one "name: value ns" line.
class NameValueReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
};

} // namespace veldrin::bench
