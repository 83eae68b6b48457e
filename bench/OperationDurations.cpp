#include "bench/OperationDurations.h"

#include "bench/Distribution.h"
#include "bench/Figure.h"
#include "bench/RealTimeDriver.h"

#include "driver/LoadTiming.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <utility>
#include <vector>

namespace veldrin::bench {
namespace {

constexpr std::u32string_view Text = U"0123456789ABCDEFGHIJKLMNOPQRSTUV";
constexpr std::int64_t ClearAndTextLowerBoundUs =
    LowerBoundUs::ClearOrHome() + LowerBoundUs::Text(static_cast<std::int64_t>(Text.size()));

// Fixed counts: the initialisation waits 2 x 25 ms, so 21 of them take a
// little over a second; the clear and text take about 7 ms each.
constexpr benchmark::IterationCount InitializeRuns = 21;
constexpr benchmark::IterationCount ClearAndTextRuns = 101;

// Each iteration timed on the driver's own counter and divided by the bound.
template <typename Operation>
void ReportRatios(benchmark::State& state, RealTimeDriver& bench, std::int64_t lowerBoundUs,
                  Operation operation) {
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        std::int64_t start = 0;
        std::int64_t end = 0;
        bench.counter.QueryPerformanceCounter(&start);
        operation();
        bench.counter.QueryPerformanceCounter(&end);
        ratios.push_back(static_cast<double>(end - start) / 1000.0 /
                         static_cast<double>(lowerBoundUs));
    }
    const Distribution distribution(std::move(ratios));
    SetFigure(state, "ratio to lower bound, median", distribution.Median());
    SetFigure(state, "ratio to lower bound, max", distribution.Max());
}

void Initialize(benchmark::State& state) {
    RealTimeDriver bench;
    ReportRatios(state, bench, LowerBoundUs::Initialize(),
                 [&] { bench.driver.InitializeDisplay(); });
}

void ClearAndText(benchmark::State& state) {
    RealTimeDriver bench;
    ReportRatios(state, bench, ClearAndTextLowerBoundUs, [&] {
        bench.driver.ClearDisplay();
        bench.driver.PendingText = Text;
        bench.driver.WriteText();
    });
}

} // namespace

void RegisterOperationDurations() {
    benchmark::RegisterBenchmark("InitializeDisplay", Initialize)
        ->Iterations(InitializeRuns)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClearDisplay + WriteText(32)", ClearAndText)
        ->Iterations(ClearAndTextRuns)
        ->Unit(benchmark::kMillisecond);
}

} // namespace veldrin::bench
