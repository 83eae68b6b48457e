/*
 * Two Google Benchmark loops, each timing a single call per iteration, and the function that
 * registers them, which has to run before the benchmarks are started.
 */
#include "bench/CostBenchmarks.h"

#include "bench/BenchClock.h"
#include "bench/CostSubjects.h"
#include "bench/Samples.h"

#include <benchmark/benchmark.h>

namespace veldrin::bench {
namespace {

void CounterReading(benchmark::State& state) {
    PlatformCounter counter;
    std::int64_t now = 0;
    for (auto _ : state) {
        counter.QueryPerformanceCounter(&now);
        // Makes the reading count as used, so the optimiser cannot discard it.
        benchmark::DoNotOptimize(now);
    }
}

void EmulatedPortOut(benchmark::State& state) {
    EmulatedStrobes strobes;
    for (auto _ : state) {
        // One iteration is one port write, a quarter of a character's four-write strobe.
        strobes.WriteNext();
    }
}
} // namespace

void RegisterCostBenchmarks() {
    for (auto* benchmark : {benchmark::RegisterBenchmark("counter reading", CounterReading),
                            benchmark::RegisterBenchmark("emulated PortOut", EmulatedPortOut)}) {
        benchmark->Repetitions(CostRepetitions)
            ->MinTime(CostRunSeconds)
            ->ReportAggregatesOnly(true);
    }
}
} // namespace veldrin::bench
