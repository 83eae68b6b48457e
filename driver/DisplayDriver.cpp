#include "driver/DisplayDriver.h"

namespace veldrin {

DisplayDriver::DisplayDriver(PortWriter& port, HighResolutionCounter& counter,
                             std::unique_ptr<const CharacterSet> characterSet,
                             std::unique_ptr<const LocalClock> clock)
    : port_(port), counter_(counter), characterSet_(std::move(characterSet)),
      clock_(std::move(clock)) {}

} // namespace veldrin
