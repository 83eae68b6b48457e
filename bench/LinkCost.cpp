#include "bench/LinkCost.h"

#include "bench/CounterFigure.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace veldrin::bench {
namespace {

void VirtualPortWrite(benchmark::State& state) {
    std::map<std::string, double> figures;
    for (auto _ : state) {
        // veldrin-sim's module window on Qt's offscreen platform: the bench
        // needs no display.
        const std::string command = "QT_QPA_PLATFORM=offscreen '" VELDRIN_SIM_PATH
                                    "' -- '" LINK_COST_CLIENT_PATH "' 2>/dev/null";
        const std::unique_ptr<FILE, int (*)(FILE*)> run(::popen(command.c_str(), "r"), ::pclose);
        // The client's figures among the module's echo lines.
        char line[256];
        while (run && std::fgets(line, sizeof line, run.get()) != nullptr) {
            char name[64];
            double value = 0;
            if (std::sscanf(line, "%63s %lf", name, &value) == 2) {
                figures[name] = value;
            }
        }
    }
    if (figures.size() != 2) {
        state.SkipWithError(
            "veldrin-sim did not run the link's client; run it by hand: " VELDRIN_SIM_PATH
            " -- " LINK_COST_CLIENT_PATH);
        return;
    }
    SetFigures(state, {{"ppdev write through the link", figures["ppdev-write-ns"], "ns"},
                       {"out through the fault handler and the link", figures["out-ns"], "ns"}});
}

} // namespace

void RegisterLinkCost() {
    benchmark::RegisterBenchmark("VirtualPortWrite", VirtualPortWrite)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace veldrin::bench
