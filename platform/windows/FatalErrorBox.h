#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace veldrin {

// The one seam through which an error that ends the program reaches the
// user: the whole message, UTF-8, and the window to own the box (null while
// the panel is hidden). Tests record it instead of blocking on a modal box.
using Win32FatalErrorReporter = std::function<void(const std::string& message, HWND owner)>;

// Writes the message to standard error where the program has one (started
// from a console), then shows it in a modal error box captioned "Veldrin"
// and returns once the user has dismissed it.
Win32FatalErrorReporter Win32MessageBoxErrorReporter();

} // namespace veldrin
