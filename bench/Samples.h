#pragma once

#include "bench/BenchClock.h"
#include "bench/RealTimeDriver.h"

#include "driver/LoadTiming.h"

#include <cstdint>
#include <string_view>

namespace veldrin::bench {

// Each of a strobe's four waits, the wait whose overshoot the bench reports.
inline constexpr std::int32_t WaitUs = LoadTiming.StrobeDelayUs;

// The text of the clear-and-text figure: the text box's 32 characters.
inline constexpr std::u32string_view ClearText = U"0123456789ABCDEFGHIJKLMNOPQRSTUV";
inline constexpr std::int64_t ClearAndTextLowerBoundUs =
    LowerBoundUs::ClearOrHome() + LowerBoundUs::Text(static_cast<std::int64_t>(ClearText.size()));

// How many samples each figure takes, on every platform. A busy wait's
// sample takes 40 us; the initialisation waits 2 x 25 ms, so 21 of them take
// a little over a second; the clear and text take about 7 ms each, a byte
// 160 us.
inline constexpr int BusySamples = 10'000;
inline constexpr int InitializeRuns = 21;
inline constexpr int ClearAndTextRuns = 101;
inline constexpr int ByteRuns = 2001;
// A cost is the median of nine short runs: one run slowed by the machine
// moves it little.
inline constexpr int CostRepetitions = 9;
inline constexpr double CostRunSeconds = 0.05;

// The least a wait can do: poll the counter until the time has passed.
inline void BareLoop(BenchClock& clock, std::int64_t waitTicks) {
    const std::int64_t start = clock.Now();
    while (clock.Now() - start < waitTicks) {
    }
}

// One sample of each of two things, the one first that went second the time
// before: neither has the other's share of a preemption or of a cold cache.
template <typename First, typename Second>
void AlternateSamples(bool& firstFirst, First first, Second second) {
    if (firstFirst) {
        first();
        second();
    } else {
        second();
        first();
    }
    firstFirst = !firstFirst;
}

// How far one wait overshoots `WaitUs`, in microseconds.
template <typename Wait> double OvershootSampleUs(BenchClock& clock, Wait wait) {
    const std::int64_t start = clock.Now();
    wait();
    const std::int64_t end = clock.Now();
    return clock.Microseconds(end - start) - WaitUs;
}

// One run of an operation timed on the driver's own counter, divided by the
// lower bound that its fixed waits set.
template <typename Operation>
double RatioSample(BenchClock& clock, std::int64_t lowerBoundUs, Operation operation) {
    const std::int64_t start = clock.Now();
    operation();
    const std::int64_t end = clock.Now();
    return clock.Microseconds(end - start) / static_cast<double>(lowerBoundUs);
}

// The three operations whose durations the bench compares with their bounds.
inline void Initialize(RealTimeDriver& bench) {
    bench.driver.InitializeDisplay();
}
inline void WriteOneByte(RealTimeDriver& bench) {
    bench.driver.WriteDataByte('A');
}
inline void ClearAndWriteText(RealTimeDriver& bench) {
    bench.driver.ClearDisplay();
    bench.driver.PendingText = ClearText;
    bench.driver.WriteText();
}

} // namespace veldrin::bench
