#include "bench/WaitOvershoot.h"

#include "bench/Figures.h"
#include "bench/RealTimeDriver.h"

#include "platform/linux/MonotonicCounter.h"

namespace veldrin::bench {
namespace {

constexpr int Samples = 20'000;
constexpr std::int64_t TargetNs = 40'000;

double BareLoopOvershootNs(MonotonicCounter& counter) {
    std::int64_t start = 0;
    std::int64_t now = 0;
    counter.QueryPerformanceCounter(&start);
    do {
        counter.QueryPerformanceCounter(&now);
    } while (now - start < TargetNs);
    std::int64_t end = 0;
    counter.QueryPerformanceCounter(&end);
    return static_cast<double>(end - start - TargetNs);
}

double DelayOvershootNs(MonotonicCounter& counter, DisplayDriver& driver) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    counter.QueryPerformanceCounter(&start);
    driver.DelayMicroseconds(40);
    counter.QueryPerformanceCounter(&end);
    return static_cast<double>(end - start - TargetNs);
}

void Print(const char* what, const Distribution& overshoot) {
    const std::string prefix = std::string(what) + " overshoot ";
    PrintFigure((prefix + "median").c_str(), overshoot.Median() / 1000.0, "us");
    PrintFigure((prefix + "p99").c_str(), overshoot.Quantile(0.99) / 1000.0, "us");
    PrintFigure((prefix + "max").c_str(), overshoot.Max() / 1000.0, "us");
}

} // namespace

void PrintWaitOvershoot() {
    RealTimeDriver bench;
    MonotonicCounter& counter = bench.counter;
    DisplayDriver& driver = bench.driver;

    // Interleaved, so both loops see the same moments of the machine.
    std::vector<double> delay;
    std::vector<double> bare;
    delay.reserve(Samples);
    bare.reserve(Samples);
    for (int sample = 0; sample < Samples; ++sample) {
        delay.push_back(DelayOvershootNs(counter, driver));
        bare.push_back(BareLoopOvershootNs(counter));
    }
    Print("DelayMicroseconds(40)", Distribution(std::move(delay)));
    Print("bare 40 us loop", Distribution(std::move(bare)));
}

} // namespace veldrin::bench
