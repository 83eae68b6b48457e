#include "bench/OperationDurations.h"

#include "bench/Figures.h"
#include "bench/RealTimeDriver.h"

#include "platform/linux/MonotonicCounter.h"

#include <functional>
#include <string>

namespace veldrin::bench {
namespace {

// 2 x 25000 + 14 characters and 4 instructions x 160 + 1640 + 160 for line two.
constexpr double InitializeLowerBoundUs = 54'680.0;
// 160 + 1640 for the clear, 32 x 160 for the characters.
constexpr double ClearAndTextLowerBoundUs = 6'920.0;

Distribution Ratios(MonotonicCounter& counter, int runs, double lowerBoundUs,
                    const std::function<void()>& operation) {
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        std::int64_t start = 0;
        std::int64_t end = 0;
        counter.QueryPerformanceCounter(&start);
        operation();
        counter.QueryPerformanceCounter(&end);
        ratios.push_back(static_cast<double>(end - start) / 1000.0 / lowerBoundUs);
    }
    return Distribution(std::move(ratios));
}

void Print(const std::string& name, const Distribution& ratios) {
    PrintFigure((name + " ratio to lower bound, median").c_str(), ratios.Median(), "");
    PrintFigure((name + " ratio to lower bound, max").c_str(), ratios.Max(), "");
}

} // namespace

void PrintOperationDurations() {
    RealTimeDriver bench;
    MonotonicCounter& counter = bench.counter;
    DisplayDriver& driver = bench.driver;

    Print("InitializeDisplay",
          Ratios(counter, 21, InitializeLowerBoundUs, [&] { driver.InitializeDisplay(); }));
    Print("ClearDisplay + WriteText(32)", Ratios(counter, 101, ClearAndTextLowerBoundUs, [&] {
              driver.ClearDisplay();
              driver.PendingText = U"0123456789ABCDEFGHIJKLMNOPQRSTUV";
              driver.WriteText();
          }));
}

} // namespace veldrin::bench
