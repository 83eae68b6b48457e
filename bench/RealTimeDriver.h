#pragma once

#include "bench/InMemoryPortWriter.h"

#include "platform/linux/MonotonicCounter.h"

#include "driver/DisplayDriver.h"

namespace veldrin::bench {

// A driver on the real counter over an in-memory port, with the timing the
// window gives it at load: what remains is the cost of the waits themselves.
struct RealTimeDriver {
    MonotonicCounter counter;
    InMemoryPortWriter port;
    DisplayDriver driver{port, counter};

    RealTimeDriver() {
        counter.QueryPerformanceFrequency(&driver.CounterFrequency);
        driver.StrobeDelayUs = 40;
        driver.SettleDelayUs = 1640;
        driver.PowerUpDelayUs = 25000;
    }
};

} // namespace veldrin::bench
