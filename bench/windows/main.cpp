#include "bench/BenchClock.h"
#include "bench/CostSubjects.h"
#include "bench/FigureLines.h"
#include "bench/Figures.h"
#include "bench/RealTimeDriver.h"
#include "bench/Samples.h"
#include "bench/windows/LibraryCost.h"

#include "driver/LoadTiming.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veldrin::bench {
namespace {

// The figures in the order the Linux bench prints them.
void PrintFigures(const std::string& benchmark, const std::vector<Figure>& figures) {
    for (const Figure& figure : figures) {
        PrintFigureLine(benchmark + " " + figure.name, figure.value, figure.unit);
    }
}

// The cost of one call of `step` in nanoseconds: the median of repeated runs,
// each as many calls as fit in a short time, timed in batches so that the
// clock's own reading costs little.
template <typename Step> double MedianCostNs(Step step) {
    constexpr int Batch = 1000;
    BenchClock clock;
    std::vector<double> costs;
    for (int run = 0; run < CostRepetitions; ++run) {
        const std::int64_t start = clock.Now();
        std::int64_t calls = 0;
        double elapsedUs = 0;
        do {
            for (int i = 0; i < Batch; ++i) {
                step();
            }
            calls += Batch;
            elapsedUs = clock.Microseconds(clock.Now() - start);
        } while (elapsedUs < CostRunSeconds * 1e6);
        costs.push_back(elapsedUs * 1000.0 / static_cast<double>(calls));
    }
    std::sort(costs.begin(), costs.end());
    return costs[costs.size() / 2];
}

// `count` samples of `sample`, and the mean time each took, in microseconds.
template <typename Sample>
std::pair<std::vector<double>, double> Samples(int count, Sample sample) {
    BenchClock clock;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    const std::int64_t start = clock.Now();
    for (int i = 0; i < count; ++i) {
        values.push_back(sample());
    }
    return {std::move(values), clock.Microseconds(clock.Now() - start) / count};
}

void PrintCosts() {
    PlatformCounter counter;
    std::int64_t now = 0;
    volatile std::int64_t kept = 0;
    PrintTimeLine("counter reading (median)", MedianCostNs([&] {
                      counter.QueryPerformanceCounter(&now);
                      kept = now;
                  }),
                  "ns");
    EmulatedStrobes strobes;
    PrintTimeLine("emulated PortOut (median)", MedianCostNs([&] { strobes.WriteNext(); }), "ns");
}

// The bare loop and the driver's wait sampled alternately, so that both see
// the same machine at the same moments.
void PrintWaits() {
    const std::string wait = std::to_string(WaitUs);
    RealTimeDriver bench;
    const std::int64_t waitTicks = bench.clock.Ticks(WaitUs);
    std::vector<double> bareSamples;
    std::vector<double> driverSamples;
    bareSamples.reserve(BusySamples);
    driverSamples.reserve(BusySamples);
    bool bareFirst = true;
    for (int i = 0; i < BusySamples; ++i) {
        AlternateSamples(
            bareFirst,
            [&] {
                bareSamples.push_back(
                    OvershootSampleUs(bench.clock, [&] { BareLoop(bench.clock, waitTicks); }));
            },
            [&] {
                driverSamples.push_back(OvershootSampleUs(
                    bench.clock, [&] { bench.driver.DelayMicroseconds(WaitUs); }));
            });
    }
    const Overshoot bare = SummariseOvershoot(std::move(bareSamples));
    PrintFigures("bare " + wait + " us loop", OvershootFigures(bare, std::nullopt));
    PrintFigures("DelayMicroseconds(" + wait + ")",
                 OvershootFigures(SummariseOvershoot(std::move(driverSamples)), bare));
}

template <typename Operation>
void PrintDuration(const std::string& name, int runs, std::int64_t lowerBoundUs,
                   Operation operation, bool inMilliseconds) {
    RealTimeDriver bench;
    auto [ratios, meanUs] = Samples(
        runs, [&] { return RatioSample(bench.clock, lowerBoundUs, [&] { operation(bench); }); });
    PrintTimeLine(name + " (mean)", inMilliseconds ? meanUs / 1000.0 : meanUs,
                  inMilliseconds ? "ms" : "us");
    PrintFigures(name, RatioFigures(std::move(ratios)));
}

} // namespace
} // namespace veldrin::bench

// The Linux bench's figures on the performance counter, one a line, "name:
// value unit", the bare loop beside the driver's wait, then the emulated
// inpout32.dll's under veldrin-sim.exe --serve. The sleeps are Linux's and
// are left out. Run on an idle machine for figures worth comparing.
int main() {
    using namespace veldrin;
    using namespace veldrin::bench;
    PrintCosts();
    PrintWaits();
    PrintDuration("InitializeDisplay", InitializeRuns, LowerBoundUs::Initialize(), Initialize,
                  true);
    PrintDuration("WriteDataByte", ByteRuns, LowerBoundUs::Byte(), WriteOneByte, false);
    PrintDuration("ClearDisplay + WriteText(32)", ClearAndTextRuns, ClearAndTextLowerBoundUs,
                  ClearAndWriteText, true);
    PrintLibraryCosts();
    std::fflush(stdout);
    return 0;
}
