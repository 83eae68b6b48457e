#pragma once

#include "bench/BenchClock.h"
#include "bench/InMemoryPortWriter.h"

#include "driver/DisplayDriver.h"
#include "driver/LoadTiming.h"
#include "driver/Windows1252CharacterSet.h"

#include <memory>

namespace veldrin::bench {

// A driver on the real counter over an in-memory port, prepared as the
// panel's load prepares it: what remains is the cost of the waits themselves.
struct RealTimeDriver {
    BenchClock clock;
    InMemoryPortWriter port;
    DisplayDriver driver{port, clock.Counter(), std::make_unique<Windows1252CharacterSet>(),
                         std::make_unique<PlatformClock>()};

    RealTimeDriver() { PrepareDriver(driver, clock.Counter()); }
};

} // namespace veldrin::bench
