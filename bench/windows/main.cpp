#include "bench/BenchClock.h"
#include "bench/CostSubjects.h"
#include "bench/FigureLines.h"
#include "bench/Figures.h"
#include "bench/RealTimeDriver.h"
#include "bench/Samples.h"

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

// The figures in the order the Linux bench prints its counters: by name.
void PrintFigures(const std::string& benchmark, std::vector<Figure> figures) {
    std::sort(figures.begin(), figures.end(),
              [](const Figure& a, const Figure& b) { return a.name < b.name; });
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

void PrintWaits() {
    const std::string wait = std::to_string(WaitUs);

    BenchClock clock;
    const std::int64_t waitTicks = clock.Ticks(WaitUs);
    auto [bareSamples, bareMeanUs] = Samples(
        BusySamples, [&] { return OvershootSampleUs(clock, [&] { BareLoop(clock, waitTicks); }); });
    const Overshoot bare = SummariseOvershoot(std::move(bareSamples));
    const std::string bareName = "bare " + wait + " us loop";
    PrintTimeLine(bareName + " (mean)", bareMeanUs, "us");
    PrintFigures(bareName, OvershootFigures(bare, std::nullopt));

    RealTimeDriver bench;
    auto [driverSamples, driverMeanUs] = Samples(BusySamples, [&] {
        return OvershootSampleUs(bench.clock, [&] { bench.driver.DelayMicroseconds(WaitUs); });
    });
    const std::string driverName = "DelayMicroseconds(" + wait + ")";
    PrintTimeLine(driverName + " (mean)", driverMeanUs, "us");
    PrintFigures(driverName, OvershootFigures(SummariseOvershoot(std::move(driverSamples)), bare));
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
// value unit", the bare loop beside the driver's wait. The sleeps are
// Linux's and are left out. Run on an idle machine for figures worth
// comparing.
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
    std::fflush(stdout);
    return 0;
}
