#pragma once

#include <QIcon>

namespace veldrin {

// The panel's 32 x 32, 16-colour picture of a green character LCD module:
// the window's icon and the program's.
QIcon PanelIcon();

} // namespace veldrin
