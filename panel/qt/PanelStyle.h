#pragma once

namespace veldrin {

// Sets the Fusion style for the whole application: it draws a push button's
// bevel in the palette's Button colour, so the buttons show their own colours
// on every desktop, whatever style the desktop prefers.
void UsePanelStyle();

} // namespace veldrin
