#include "bench/CostBenchmarks.h"
#include "bench/LinkCost.h"
#include "bench/NameValueReporter.h"
#include "bench/OperationDurations.h"
#include "bench/WaitOvershoot.h"

#include <benchmark/benchmark.h>

#include <memory>

// Figures of the driver and the emulator on the real counter, one a line,
// "name: value unit": each benchmark's time as it runs, then the waits' and
// the operations' figures over all their samples, every repetition's
// included. Run on an idle core for figures worth comparing.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto pools = std::make_shared<veldrin::bench::SamplePools>();
    veldrin::bench::RegisterCostBenchmarks();
    veldrin::bench::RegisterWaitOvershoot(pools);
    veldrin::bench::RegisterOperationDurations(pools);
    veldrin::bench::RegisterLinkCost(pools);
    veldrin::bench::NameValueReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    veldrin::bench::PrintWaitOvershoot(*pools);
    veldrin::bench::PrintOperationDurations(*pools);
    veldrin::bench::PrintLinkCost(*pools);
    benchmark::Shutdown();
    return 0;
}
