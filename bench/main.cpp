#include "bench/NameValueReporter.h"
#include "bench/OperationDurations.h"
#include "bench/WaitOvershoot.h"

#include <benchmark/benchmark.h>

// Figures of the driver and the emulator on the real counter, one a line,
// "name: value". Run on an idle core for figures worth comparing.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    veldrin::bench::NameValueReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    veldrin::bench::PrintWaitOvershoot();
    veldrin::bench::PrintOperationDurations();
    return 0;
}
