#pragma once

#include "driver/ClockAndCharacterSet.h"

namespace veldrin {

// What the Windows programs hand the panel: the time and the short date in
// the formats of the user's Region settings, and the ANSI code page.
[[nodiscard]] ClockAndCharacterSet PlatformClockAndCharacterSet();

} // namespace veldrin
