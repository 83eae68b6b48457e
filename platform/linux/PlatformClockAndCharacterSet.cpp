/*
 * Each call makes both objects anew; the clock takes up the user's locale at that moment.
 */
#include "platform/linux/PlatformClockAndCharacterSet.h"

#include "platform/linux/StrftimeClock.h"

#include "driver/Windows1252CharacterSet.h"

namespace veldrin {

ClockAndCharacterSet PlatformClockAndCharacterSet() {
    return {std::make_unique<StrftimeClock>(), std::make_unique<Windows1252CharacterSet>()};
}

} // namespace veldrin
