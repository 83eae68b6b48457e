#pragma once

#include "panel/qt/frmMain.h"

namespace veldrin {

// Runs Form_Load with the window hidden; on failure returns 1 without ever
// showing it, and 0 when a stop ended the load. Otherwise shows it centred on the screen with the
// focus on Initialize, makes closing the panel end the application even while other top-level
// windows (a simulated module's) are open, runs the event loop and returns its status (non-zero
// after a handler's failure). Sets the panel's style for the whole application, and the panel's
// icon as the application's.
int RunPanel(frmMain& window);

} // namespace veldrin
