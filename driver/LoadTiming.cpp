/*
 * Fills the driver's public timing fields, which its waits read anew each time.
 */
#include "driver/LoadTiming.h"

namespace veldrin {

void PrepareDriver(DisplayDriver& driver, HighResolutionCounter& counter,
                   const TimingSettings& timing) {
    // DelayMicroseconds works out its target in ticks from this frequency, so it comes before any
    // wait.
    static_cast<void>(counter.QueryPerformanceFrequency(&driver.CounterFrequency));
    driver.StrobeDelayUs = timing.StrobeDelayUs;
    driver.SettleDelayUs = timing.SettleDelayUs;
    driver.PowerUpDelayUs = timing.PowerUpDelayUs;
    driver.CycleDelayUs = timing.CycleDelayUs;
    driver.BusyLimitUs = timing.BusyLimitUs;
}

} // namespace veldrin
