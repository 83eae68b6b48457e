/*
 * Times three display operations against the shortest time their waits allow and prints figures of
 * the ratios. Registration only stores closures; the samples reach the shared pools while the
 * benchmarks run, so printing has to come after the run. The operation's name ties the two halves
 * together, as benchmark name and as pool key.
 */
#include "bench/OperationDurations.h"

#include "bench/FigureLines.h"
#include "bench/Figures.h"
#include "bench/RealTimeDriver.h"
#include "bench/Samples.h"

#include "driver/LoadTiming.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace veldrin::bench {
namespace {

const std::string InitializeName = "InitializeDisplay";
const std::string ByteName = "WriteDataByte";
const std::string ClearAndTextName = "ClearDisplay + WriteText(32)";

// Each iteration timed on the driver's own counter and divided by the bound.
template <typename Operation>
void SampleRatios(benchmark::State& state, std::int64_t lowerBoundUs, std::vector<double>& ratios,
                  Operation operation) {
    // Built once, ahead of the timed loop, so preparing the driver is in no sample and the
    // iterations share one display.
    RealTimeDriver bench;
    for (auto _ : state) {
        // With a bound of 160 us, a run of 200 us adds 1.25.
        ratios.push_back(RatioSample(bench.clock, lowerBoundUs, [&] { operation(bench); }));
    }
}

template <typename Operation>
void RegisterOperation(const std::shared_ptr<SamplePools>& pools, const std::string& name,
                       benchmark::IterationCount runs, std::int64_t lowerBoundUs,
                       Operation operation, benchmark::TimeUnit unit) {
    // The closure outlives this call, so it holds copies, and its shared pointer keeps the pools
    // alive. The pool is looked up only when the benchmark runs, so one filtered out leaves none.
    benchmark::RegisterBenchmark(name.c_str(),
                                 [pools, name, lowerBoundUs, operation](benchmark::State& state) {
                                     SampleRatios(state, lowerBoundUs, pools->Pool(name),
                                                  operation);
                                 })
        ->Iterations(runs)
        ->Unit(unit);
}

} // namespace

void RegisterOperationDurations(const std::shared_ptr<SamplePools>& pools) {
    RegisterOperation(pools, InitializeName, InitializeRuns, LowerBoundUs::Initialize(), Initialize,
                      benchmark::kMillisecond);
    RegisterOperation(pools, ByteName, ByteRuns, LowerBoundUs::Byte(), WriteOneByte,
                      benchmark::kMicrosecond);
    RegisterOperation(pools, ClearAndTextName, ClearAndTextRuns, ClearAndTextLowerBoundUs,
                      ClearAndWriteText, benchmark::kMillisecond);
}

void PrintOperationDurations(const SamplePools& pools) {
    for (const std::string& name : {InitializeName, ByteName, ClearAndTextName}) {
        if (!pools.Holds(name)) {
            continue;
        }
        for (const Figure& figure : RatioFigures(pools.Samples(name))) {
            PrintFigureLine(name + " " + figure.name, figure.value, figure.unit);
        }
    }
}

} // namespace veldrin::bench
