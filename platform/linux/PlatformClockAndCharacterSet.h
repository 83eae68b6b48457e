#pragma once

#include "driver/ClockAndCharacterSet.h"

namespace veldrin {

// What the Linux programs hand the panel: the user's local time and date in
// the locale's formats (strftime), and Windows-1252, the character set a
// module's ROM is matched against whatever the locale's own.
[[nodiscard]] ClockAndCharacterSet PlatformClockAndCharacterSet();

} // namespace veldrin
