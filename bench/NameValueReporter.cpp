#include "bench/NameValueReporter.h"

#include <cstdio>

namespace veldrin::bench {

bool NameValueReporter::ReportContext(const Context&) {
    return true;
}

void NameValueReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            std::printf("%s (median): %.1f ns\n", run.run_name.function_name.c_str(),
                        run.GetAdjustedRealTime());
        }
    }
    std::fflush(stdout);
}

} // namespace veldrin::bench
