#pragma once

#include <windows.h>

#include <string>

namespace veldrin {

// Windows' own text for an error code (FormatMessage, in the user's
// language) without its line break, followed by the code: "The specified
// module could not be found. (error 126)".
[[nodiscard]] std::string WindowsErrorText(DWORD error);

} // namespace veldrin
