#pragma once

#include <QString>

#include <functional>

namespace veldrin {

// The one seam through which an error that ends the program reaches the user.
// The window hands it the whole message; tests record it instead of blocking
// on a modal box.
using FatalErrorReporter = std::function<void(const QString& message)>;

// Writes the message to standard error, then shows it in a modal
// QMessageBox::critical captioned "Veldrin" and returns once the user has
// dismissed it.
FatalErrorReporter MessageBoxErrorReporter();

} // namespace veldrin
