#include "bench/WaitOvershoot.h"

#include "bench/FigureLines.h"
#include "bench/Figures.h"
#include "bench/RealTimeDriver.h"
#include "bench/RealTimePriority.h"
#include "bench/Samples.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::bench {
namespace {

constexpr std::int64_t WaitNs = std::int64_t{WaitUs} * 1000;
// A sleep's sample takes up to about 100 us: with the busy waits' under two
// seconds, with fifty samples or more beyond the 99th percentile.
constexpr benchmark::IterationCount SleepSamples = 5'000;

// The thread sleeps and the kernel wakes it: no earlier than the time asked,
// and for a normal thread up to its timer slack (50 us by default) later. A
// signal that cuts the sleep short leaves the rest to sleep.
void Sleep() {
    timespec remaining{0, WaitNs};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

const std::string Wait = std::to_string(WaitUs);
const std::string BareLoopName = "bare " + Wait + " us loop";
const std::string DriverName = "DelayMicroseconds(" + Wait + ")";
const std::string SleepName = "nanosleep(" + Wait + " us)";
const std::string RealTimeSleepName = SleepName + " under SCHED_RR";

// Each iteration samples both, the one first that went second before, so
// neither has the other's share of a preemption or of a cold cache.
void BareLoopAndDriverWait(benchmark::State& state, const std::shared_ptr<SamplePools>& pools) {
    RealTimeDriver bench;
    const std::int64_t waitTicks = bench.clock.Ticks(WaitUs);
    std::vector<double>& bare = pools->Pool(BareLoopName);
    std::vector<double>& driver = pools->Pool(DriverName);
    bool bareFirst = true;
    for (auto _ : state) {
        AlternateSamples(
            bareFirst,
            [&] {
                bare.push_back(
                    OvershootSampleUs(bench.clock, [&] { BareLoop(bench.clock, waitTicks); }));
            },
            [&] {
                driver.push_back(OvershootSampleUs(
                    bench.clock, [&] { bench.driver.DelayMicroseconds(WaitUs); }));
            });
    }
}

void SleepWait(benchmark::State& state, std::vector<double>& pool) {
    BenchClock clock;
    for (auto _ : state) {
        pool.push_back(OvershootSampleUs(clock, Sleep));
    }
}

// Where the priority is refused, the figures are reported as skipped and the
// run goes on.
void RealTimeSleepWait(benchmark::State& state, std::vector<double>& pool) {
    const RealTimePriority priority;
    if (!priority.Refusal().empty()) {
        state.SkipWithError(priority.Refusal().c_str());
        return;
    }
    SleepWait(state, pool);
}

} // namespace

void RegisterWaitOvershoot(const std::shared_ptr<SamplePools>& pools) {
    benchmark::RegisterBenchmark((BareLoopName + " and " + DriverName + ", alternately").c_str(),
                                 BareLoopAndDriverWait, pools)
        ->Iterations(BusySamples)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(
        SleepName.c_str(),
        [pools](benchmark::State& state) { SleepWait(state, pools->Pool(SleepName)); })
        ->Iterations(SleepSamples)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(RealTimeSleepName.c_str(),
                                 [pools](benchmark::State& state) {
                                     RealTimeSleepWait(state, pools->Pool(RealTimeSleepName));
                                 })
        ->Iterations(SleepSamples)
        ->Unit(benchmark::kMicrosecond);
}

void PrintWaitOvershoot(const SamplePools& pools) {
    std::optional<Overshoot> bare;
    if (pools.Holds(BareLoopName)) {
        bare = SummariseOvershoot(pools.Samples(BareLoopName));
    }
    for (const std::string& name : {BareLoopName, DriverName, SleepName, RealTimeSleepName}) {
        if (!pools.Holds(name)) {
            continue;
        }
        const auto figures = OvershootFigures(SummariseOvershoot(pools.Samples(name)),
                                              name == BareLoopName ? std::nullopt : bare);
        for (const Figure& figure : figures) {
            PrintFigureLine(name + " " + figure.name, figure.value, figure.unit);
        }
    }
}

} // namespace veldrin::bench
