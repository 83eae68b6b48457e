#include "bench/WaitOvershoot.h"

#include "bench/CounterFigure.h"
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

// One sample an iteration, each wait timed on the counter the same way.
template <typename Wait> Overshoot Measure(benchmark::State& state, BenchClock& clock, Wait wait) {
    std::vector<double> overshootUs;
    overshootUs.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        overshootUs.push_back(OvershootSampleUs(clock, wait));
    }
    return SummariseOvershoot(std::move(overshootUs));
}

// The bare loop's figures, once its benchmark has run; a filter that leaves
// it out leaves the others without their ratios.
using BareLoopFigures = std::shared_ptr<std::optional<Overshoot>>;

void BareLoopWait(benchmark::State& state, const BareLoopFigures& bare) {
    BenchClock clock;
    const std::int64_t waitTicks = clock.Ticks(WaitUs);
    *bare = Measure(state, clock, [&] { BareLoop(clock, waitTicks); });
    SetFigures(state, OvershootFigures(**bare, std::nullopt));
}

void DriverWait(benchmark::State& state, const BareLoopFigures& bare) {
    RealTimeDriver bench;
    SetFigures(state, OvershootFigures(Measure(state, bench.clock,
                                               [&] { bench.driver.DelayMicroseconds(WaitUs); }),
                                       *bare));
}

void SleepWait(benchmark::State& state, const BareLoopFigures& bare) {
    BenchClock clock;
    SetFigures(state, OvershootFigures(Measure(state, clock, Sleep), *bare));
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
