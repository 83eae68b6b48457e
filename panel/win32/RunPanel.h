#pragma once

#include "panel/win32/frmMain.h"

namespace veldrin {

// Runs Form_Load with the window hidden; on failure returns 1 without ever
// showing it (the message box has been shown). Otherwise shows it centred
// with the focus on Initialize, runs the message loop until the window
// closes or a handler fails, and returns 0 or 1.
int RunPanel(frmMain& window);

} // namespace veldrin
