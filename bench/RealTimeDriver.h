#pragma once

#include "bench/InMemoryPortWriter.h"

#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/StrftimeClock.h"

#include "driver/DisplayDriver.h"
#include "driver/LoadTiming.h"
#include "driver/Windows1252CharacterSet.h"

#include <memory>

namespace veldrin::bench {

// A driver on the real counter over an in-memory port, prepared as the
// panel's load prepares it: what remains is the cost of the waits themselves.
struct RealTimeDriver {
    MonotonicCounter counter;
    InMemoryPortWriter port;
    DisplayDriver driver{port, counter, std::make_unique<Windows1252CharacterSet>(),
                         std::make_unique<StrftimeClock>()};

    RealTimeDriver() { PrepareDriver(driver, counter); }
};

} // namespace veldrin::bench
