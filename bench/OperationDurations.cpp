#include "bench/OperationDurations.h"

#include "bench/CounterFigure.h"
#include "bench/RealTimeDriver.h"
#include "bench/Samples.h"

#include "driver/LoadTiming.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace veldrin::bench {
namespace {

// Each iteration timed on the driver's own counter and divided by the bound.
template <typename Operation>
void ReportRatios(benchmark::State& state, std::int64_t lowerBoundUs, Operation operation) {
    RealTimeDriver bench;
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        ratios.push_back(RatioSample(bench.clock, lowerBoundUs, [&] { operation(bench); }));
    }
    SetFigures(state, RatioFigures(std::move(ratios)));
}

} // namespace

void RegisterOperationDurations() {
    benchmark::RegisterBenchmark("InitializeDisplay",
                                 [](benchmark::State& state) {
                                     ReportRatios(state, LowerBoundUs::Initialize(), Initialize);
                                 })
        ->Iterations(InitializeRuns)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "WriteDataByte",
        [](benchmark::State& state) { ReportRatios(state, LowerBoundUs::Byte(), WriteOneByte); })
        ->Iterations(ByteRuns)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ClearDisplay + WriteText(32)",
                                 [](benchmark::State& state) {
                                     ReportRatios(state, ClearAndTextLowerBoundUs,
                                                  ClearAndWriteText);
                                 })
        ->Iterations(ClearAndTextRuns)
        ->Unit(benchmark::kMillisecond);
}

} // namespace veldrin::bench
