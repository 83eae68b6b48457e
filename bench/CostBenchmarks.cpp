#include "bench/CostBenchmarks.h"

#include "platform/linux/MonotonicCounter.h"
#include "sim/EmulatedModule.h"

#include <benchmark/benchmark.h>

namespace veldrin::bench {
namespace {

void CounterReading(benchmark::State& state) {
    MonotonicCounter counter;
    std::int64_t now = 0;
    for (auto _ : state) {
        counter.QueryPerformanceCounter(&now);
        benchmark::DoNotOptimize(now);
    }
}

// A counter that moves 50 us at every reading, so every write the emulator
// sees keeps the bus timing and its checker takes the path a correct driver
// takes. The reading itself costs one virtual call, like the real counter's
// minus the clock read.
class SteppingCounter final : public HighResolutionCounter {
public:
    bool QueryPerformanceFrequency(std::int64_t* frequency) override {
        *frequency = 1'000'000'000;
        return true;
    }
    bool QueryPerformanceCounter(std::int64_t* count) override {
        now_ += 50'000;
        *count = now_;
        return true;
    }

private:
    std::int64_t now_ = 100'000'000; // well past the module's power-on time
};

void EmulatedPortOut(benchmark::State& state) {
    SteppingCounter counter;
    sim::EmulatedModule module(counter);
    PortWriter& port = module.Port();
    // One character after another through data strobes: the data byte, then
    // RS to data, E high, E low.
    struct Write {
        std::uint16_t port;
        std::uint8_t value;
    };
    const Write strobe[4] = {{DataPort, 'A'},
                             {ControlPort, ControlDataRest},
                             {ControlPort, ControlDataPulse},
                             {ControlPort, ControlDataRest}};
    std::size_t step = 0;
    for (auto _ : state) {
        const Write& write = strobe[step & 3];
        port.PortOut(write.port, write.value);
        ++step;
    }
}
} // namespace

void RegisterCostBenchmarks() {
    // Nine short runs, their median reported: one run slowed by the machine
    // moves it little.
    constexpr int Repetitions = 9;
    constexpr double RunSeconds = 0.05;
    for (auto* benchmark : {benchmark::RegisterBenchmark("counter reading", CounterReading),
                            benchmark::RegisterBenchmark("emulated PortOut", EmulatedPortOut)}) {
        benchmark->Repetitions(Repetitions)->MinTime(RunSeconds)->ReportAggregatesOnly(true);
    }
}
} // namespace veldrin::bench
