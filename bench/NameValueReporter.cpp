#include "bench/NameValueReporter.h"

#include "bench/Figure.h"

#include <cstdio>
#include <string>

namespace veldrin::bench {
namespace {

// A time to a tenth of its unit in nanoseconds and to a thousandth in larger
// units; a figure with a unit to a thousandth; a bare ratio to four places.
void PrintTime(const std::string& name, double value, benchmark::TimeUnit unit) {
    std::printf(unit == benchmark::kNanosecond ? "%s: %.1f %s\n" : "%s: %.3f %s\n", name.c_str(),
                value, benchmark::GetTimeUnitString(unit));
}

void Print(const benchmark::BenchmarkReporter::Run& run, const char* statistic) {
    const std::string& name = run.run_name.function_name;
    PrintTime(name + " (" + statistic + ")", run.GetAdjustedRealTime(), run.time_unit);
    for (const auto& [key, counter] : run.counters) {
        const FigureName figure = SplitFigureName(key);
        PrintFigure(name + " " + figure.name, counter.value, figure.unit);
    }
}

} // namespace

void PrintFigure(const std::string& name, double value, std::string_view unit) {
    if (unit.empty()) {
        std::printf("%s: %.4f\n", name.c_str(), value);
    } else {
        std::printf("%s: %.3f %.*s\n", name.c_str(), value, static_cast<int>(unit.size()),
                    unit.data());
    }
}

bool NameValueReporter::ReportContext(const Context&) {
    return true;
}

void NameValueReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            std::printf("%s: skipped, %s\n", run.run_name.function_name.c_str(),
                        run.error_message.c_str());
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            Print(run, "median");
        } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
            Print(run, "mean");
        }
    }
    std::fflush(stdout);
}

} // namespace veldrin::bench
