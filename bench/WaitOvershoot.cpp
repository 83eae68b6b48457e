#include "bench/WaitOvershoot.h"

#include "bench/Distribution.h"
#include "bench/Figure.h"
#include "bench/RealTimeDriver.h"
#include "bench/RealTimePriority.h"

#include "platform/linux/MonotonicCounter.h"

#include "driver/LoadTiming.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

struct Overshoot {
    double medianUs = 0;
    double p99Us = 0;
    double maxUs = 0;
};

// One sample an iteration, each wait timed on the counter the same way.
template <typename Wait>
Overshoot Measure(benchmark::State& state, MonotonicCounter& counter, Wait wait) {
    std::vector<double> overshootNs;
    overshootNs.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        std::int64_t start = 0;
        std::int64_t end = 0;
        counter.QueryPerformanceCounter(&start);
        wait();
        counter.QueryPerformanceCounter(&end);
        overshootNs.push_back(static_cast<double>(end - start - WaitNs));
    }
    const Distribution overshoot(std::move(overshootNs));
    return {overshoot.Median() / 1000.0, overshoot.Quantile(0.99) / 1000.0,
            overshoot.Max() / 1000.0};
}

void Report(benchmark::State& state, const Overshoot& overshoot) {
    SetFigure(state, "overshoot median", overshoot.medianUs, "us");
    SetFigure(state, "overshoot p99", overshoot.p99Us, "us");
    SetFigure(state, "overshoot max", overshoot.maxUs, "us");
}

// The bare loop's figures, once its benchmark has run; a filter that leaves
// it out leaves the others without their ratios.
using BareLoopFigures = std::shared_ptr<std::optional<Overshoot>>;

void Report(benchmark::State& state, const Overshoot& overshoot, const BareLoopFigures& bare) {
    Report(state, overshoot);
    if (bare->has_value()) {
        SetFigure(state, "overshoot median ratio to bare loop",
                  overshoot.medianUs / (*bare)->medianUs);
        SetFigure(state, "overshoot p99 ratio to bare loop", overshoot.p99Us / (*bare)->p99Us);
    }
}

void BareLoopWait(benchmark::State& state, const BareLoopFigures& bare) {
    MonotonicCounter counter;
    *bare = Measure(state, counter, [&] { BareLoop(counter); });
    Report(state, **bare);
}

void DriverWait(benchmark::State& state, const BareLoopFigures& bare) {
    RealTimeDriver bench;
    Report(state, Measure(state, bench.counter, [&] { bench.driver.DelayMicroseconds(WaitUs); }),
           bare);
}

void SleepWait(benchmark::State& state, const BareLoopFigures& bare) {
    MonotonicCounter counter;
    Report(state, Measure(state, counter, Sleep), bare);
}

// Where the priority is refused, the figures are reported as skipped and the
// run goes on.
void RealTimeSleepWait(benchmark::State& state, const BareLoopFigures& bare) {
    const RealTimePriority priority;
    if (!priority.Refusal().empty()) {
        state.SkipWithError(priority.Refusal().c_str());
        return;
    }
    SleepWait(state, bare);
}

} // namespace

void RegisterWaitOvershoot() {
    const std::string wait = std::to_string(WaitUs);
    const auto bare = std::make_shared<std::optional<Overshoot>>();
    const auto registerWait = [&](const std::string& name, auto function,
                                  benchmark::IterationCount samples) {
        benchmark::RegisterBenchmark(name.c_str(), function, bare)
            ->Iterations(samples)
            ->Unit(benchmark::kMicrosecond);
    };
    registerWait("bare " + wait + " us loop", BareLoopWait, BusySamples);
    registerWait("DelayMicroseconds(" + wait + ")", DriverWait, BusySamples);
    registerWait("nanosleep(" + wait + " us)", SleepWait, SleepSamples);
    registerWait("nanosleep(" + wait + " us) under SCHED_RR", RealTimeSleepWait, SleepSamples);
}

} // namespace veldrin::bench
