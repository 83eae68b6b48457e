#include "bench/WaitOvershoot.h"

#include "bench/Figure.h"
#include "bench/RealTimeDriver.h"
#include "bench/RealTimePriority.h"

#include "platform/linux/MonotonicCounter.h"

#include "driver/LoadTiming.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace veldrin::bench {
namespace {

// Each of a strobe's four waits.
constexpr std::int32_t WaitUs = LoadTiming.StrobeDelayUs;
constexpr std::int64_t WaitNs = std::int64_t{WaitUs} * 1000;
// A busy wait's sample takes 40 us, a sleep's up to about 100 us: together
// under two seconds, with fifty samples or more beyond the 99th percentile.
constexpr benchmark::IterationCount BusySamples = 10'000;
constexpr benchmark::IterationCount SleepSamples = 5'000;

// The least a wait can do: poll the counter until the time has passed.
void BareLoop(MonotonicCounter& counter) {
    std::int64_t start = 0;
    std::int64_t now = 0;
    counter.QueryPerformanceCounter(&start);
    do {
        counter.QueryPerformanceCounter(&now);
    } while (now - start < WaitNs);
}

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

// How far one wait overshoots, timed on the counter the same way for each.
template <typename Wait> double OvershootNs(MonotonicCounter& counter, Wait wait) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    counter.QueryPerformanceCounter(&start);
    wait();
    counter.QueryPerformanceCounter(&end);
    return static_cast<double>(end - start - WaitNs);
}

// Each iteration samples both, the one first that went second before, so
// neither has the other's share of a preemption or of a cold cache.
void BareLoopAndDriverWait(benchmark::State& state, const std::shared_ptr<SamplePools>& pools) {
    RealTimeDriver bench;
    std::vector<double>& bare = pools->Pool(BareLoopName);
    std::vector<double>& driver = pools->Pool(DriverName);
    const auto sampleBare = [&] {
        bare.push_back(OvershootNs(bench.counter, [&] { BareLoop(bench.counter); }));
    };
    const auto sampleDriver = [&] {
        driver.push_back(
            OvershootNs(bench.counter, [&] { bench.driver.DelayMicroseconds(WaitUs); }));
    };
    bool bareFirst = true;
    for (auto _ : state) {
        if (bareFirst) {
            sampleBare();
            sampleDriver();
        } else {
            sampleDriver();
            sampleBare();
        }
        bareFirst = !bareFirst;
    }
}

void SleepWait(benchmark::State& state, std::vector<double>& pool) {
    MonotonicCounter counter;
    for (auto _ : state) {
        pool.push_back(OvershootNs(counter, Sleep));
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
    const auto bare = pools.Of(BareLoopName);
    for (const std::string& name : {BareLoopName, DriverName, SleepName, RealTimeSleepName}) {
        const auto overshoot = pools.Of(name);
        if (overshoot == nullptr) {
            continue;
        }
        PrintFigure(name + " overshoot median", overshoot->Median() / 1000.0, "us");
        PrintFigure(name + " overshoot p99", overshoot->Quantile(0.99) / 1000.0, "us");
        PrintFigure(name + " overshoot max", overshoot->Max() / 1000.0, "us");
        if (bare != nullptr && name != BareLoopName) {
            PrintFigure(name + " overshoot median ratio to bare loop",
                        overshoot->Median() / bare->Median());
            PrintFigure(name + " overshoot p99 ratio to bare loop",
                        overshoot->Quantile(0.99) / bare->Quantile(0.99));
        }
    }
}

} // namespace veldrin::bench
