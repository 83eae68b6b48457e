#include "driver/DisplayDriver.h"

#include "driver/StrftimeClock.h"
#include "driver/Windows1252CharacterSet.h"

namespace veldrin {

DisplayDriver::DisplayDriver(PortWriter& port, HighResolutionCounter& counter,
                             std::unique_ptr<const CharacterSet> characterSet,
                             std::unique_ptr<const LocalClock> clock)
    : port_(port), counter_(counter), characterSet_(std::move(characterSet)),
      clock_(std::move(clock)) {}

std::unique_ptr<const CharacterSet> DisplayDriver::DefaultCharacterSet() {
    return std::make_unique<const Windows1252CharacterSet>();
}

std::unique_ptr<const LocalClock> DisplayDriver::DefaultLocalClock() {
    return std::make_unique<const StrftimeClock>();
}

} // namespace veldrin
