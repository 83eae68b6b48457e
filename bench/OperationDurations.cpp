#include "bench/OperationDurations.h"

#include "bench/Figure.h"
#include "bench/RealTimeDriver.h"

#include "driver/LoadTiming.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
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

const std::string InitializeName = "InitializeDisplay";
const std::string ClearAndTextName = "ClearDisplay + WriteText(32)";

// Each iteration timed on the driver's own counter and divided by the bound.
template <typename Operation>
void SampleRatios(benchmark::State& state, RealTimeDriver& bench, std::int64_t lowerBoundUs,
                  std::vector<double>& ratios, Operation operation) {
    for (auto _ : state) {
        std::int64_t start = 0;
        std::int64_t end = 0;
        bench.counter.QueryPerformanceCounter(&start);
        operation();
        bench.counter.QueryPerformanceCounter(&end);
        ratios.push_back(static_cast<double>(end - start) / 1000.0 /
                         static_cast<double>(lowerBoundUs));
    }
}

void Initialize(benchmark::State& state, const std::shared_ptr<SamplePools>& pools) {
    RealTimeDriver bench;
    SampleRatios(state, bench, LowerBoundUs::Initialize(), pools->Pool(InitializeName),
                 [&] { bench.driver.InitializeDisplay(); });
}

void ClearAndText(benchmark::State& state, const std::shared_ptr<SamplePools>& pools) {
    RealTimeDriver bench;
    SampleRatios(state, bench, ClearAndTextLowerBoundUs, pools->Pool(ClearAndTextName), [&] {
        bench.driver.ClearDisplay();
        bench.driver.PendingText = Text;
        bench.driver.WriteText();
    });
}

} // namespace

void RegisterOperationDurations(const std::shared_ptr<SamplePools>& pools) {
    benchmark::RegisterBenchmark(InitializeName.c_str(), Initialize, pools)
        ->Iterations(InitializeRuns)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(ClearAndTextName.c_str(), ClearAndText, pools)
        ->Iterations(ClearAndTextRuns)
        ->Unit(benchmark::kMillisecond);
}

void PrintOperationDurations(const SamplePools& pools) {
    for (const std::string& name : {InitializeName, ClearAndTextName}) {
        if (const auto ratios = pools.Of(name)) {
            PrintFigure(name + " ratio to lower bound, median", ratios->Median());
            PrintFigure(name + " ratio to lower bound, max", ratios->Max());
        }
    }
}

} // namespace veldrin::bench
