#pragma once

#include "driver/CharacterSet.h"
#include "driver/LocalClock.h"

#include <memory>

namespace veldrin {

// The platform's clock and character set, as a program makes them and hands
// them to the panel; the driver keeps them for its whole life.
struct ClockAndCharacterSet {
    std::unique_ptr<const LocalClock> clock;
    std::unique_ptr<const CharacterSet> characterSet;
};

} // namespace veldrin
