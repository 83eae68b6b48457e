/*
 * Filters the runs Google Benchmark hands over and writes the chosen ones as text: one time line,
 * then a line for each counter, whose key is split into a figure's name and unit.
 */
#include "bench/NameValueReporter.h"

#include "bench/CounterFigure.h"
#include "bench/FigureLines.h"

#include <cstdio>
#include <string>

namespace veldrin::bench {
namespace {

void Print(const benchmark::BenchmarkReporter::Run& run, const char* statistic) {
    const std::string& name = run.run_name.function_name;
    PrintTimeLine(name + " (" + statistic + ")", run.GetAdjustedRealTime(),
                  benchmark::GetTimeUnitString(run.time_unit));
    for (const auto& [key, counter] : run.counters) {
        const Figure figure = SplitCounterName(key, counter.value);
        PrintFigureLine(name + " " + figure.name, figure.value, figure.unit);
    }
}

} // namespace

// True lets the benchmarks run; on false Google Benchmark would stop before the first.
bool NameValueReporter::ReportContext(const Context&) {
    return true;
}

void NameValueReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // A repeated benchmark's single repetitions, and its aggregates other than the median,
        // match no branch and print nothing.
        if (run.error_occurred) {
            PrintSkippedLine(run.run_name.function_name, run.error_message);
        } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            Print(run, "median");
        } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
            Print(run, "mean");
        }
    }
    std::fflush(stdout);
}

} // namespace veldrin::bench
