/*
 * Makes a new clock and a new character set at each call and gives both to the caller.
 */
#include "platform/windows/PlatformClockAndCharacterSet.h"

#include "platform/windows/AnsiCodePageCharacterSet.h"
#include "platform/windows/LocaleFormatClock.h"

namespace veldrin {

ClockAndCharacterSet PlatformClockAndCharacterSet() {
    return {std::make_unique<LocaleFormatClock>(), std::make_unique<AnsiCodePageCharacterSet>()};
}

} // namespace veldrin
