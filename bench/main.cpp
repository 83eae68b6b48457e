#include "bench/CostBenchmarks.h"
#include "bench/LinkCost.h"
#include "bench/NameValueReporter.h"
#include "bench/OperationDurations.h"
#include "bench/WaitOvershoot.h"

#include <benchmark/benchmark.h>

// Figures of the driver and the emulator on the real counter, one a line,
// "name: value unit". Run on an idle core for figures worth comparing.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    veldrin::bench::RegisterCostBenchmarks();
    veldrin::bench::RegisterWaitOvershoot();
    veldrin::bench::RegisterOperationDurations();
    veldrin::bench::RegisterLinkCost();
    veldrin::bench::NameValueReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
