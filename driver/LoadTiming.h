#pragma once

#include "driver/DisplayDriver.h"

#include <cstdint>

namespace veldrin {

// The waits the panel sets at load, in microseconds. Every caller that
// prepares a driver as the panel does, and every bound worked out from them,
// takes them from here.
struct TimingSettings {
    // Each of a strobe's four waits: above the 37 us that each instruction and
    // character takes at 270 kHz.
    std::int16_t StrobeDelayUs = 40;
    // After Clear display and Return home: they take 1.52 ms at 270 kHz,
    // 1.64 ms at 250 kHz.
    std::int16_t SettleDelayUs = 1640;
    // Waited twice before the first instruction: more than the 40 ms a module
    // powered from 2.7 V needs.
    std::int32_t PowerUpDelayUs = 25000;
    // Each wait of a bus cycle that the controller executes nothing for (the
    // first nibble of a byte on the 4-bit bus, a read): above every figure
    // of the cycle, the 1000 ns of tcycE at 2.7 V the longest.
    std::int16_t CycleDelayUs = 1;
    // How long the busy flag may stay set, where the driver waits on it:
    // beyond the longest instruction on the slowest clock (Clear display,
    // 1.52 ms at 270 kHz, 4.1 ms at 100 kHz).
    std::int32_t BusyLimitUs = 10000;
};

inline constexpr TimingSettings LoadTiming{};

// What the panel's load does before the first display operation: reads the
// counter's frequency into the driver (its success report is not examined:
// every counter in use reports one) and sets the waits.
void PrepareDriver(DisplayDriver& driver, HighResolutionCounter& counter,
                   const TimingSettings& timing = LoadTiming);

// The least time each operation takes, in microseconds: the sum of its fixed
// waits, with nothing for the port writes and counter readings.
namespace LowerBoundUs {

constexpr std::int64_t Byte(const TimingSettings& timing = LoadTiming) {
    return 4 * std::int64_t{timing.StrobeDelayUs};
}
constexpr std::int64_t ClearOrHome(const TimingSettings& timing = LoadTiming) {
    return Byte(timing) + timing.SettleDelayUs;
}
constexpr std::int64_t Text(std::int64_t characters, const TimingSettings& timing = LoadTiming) {
    return characters * Byte(timing);
}
// Power-up, three mode instructions, clear, "LCD", line two, "Initialized".
constexpr std::int64_t Initialize(const TimingSettings& timing = LoadTiming) {
    return 2 * std::int64_t{timing.PowerUpDelayUs} + 3 * Byte(timing) + ClearOrHome(timing) +
           Text(3, timing) + Byte(timing) + Text(11, timing);
}

static_assert(Initialize() == 54'680);

} // namespace LowerBoundUs

} // namespace veldrin
