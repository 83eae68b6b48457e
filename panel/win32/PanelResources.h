#pragma once

// The resources of the Win32 panel (Panel.rc): the icon, the same 32 x 32
// pixel art in 16 colours as the Linux programs' (packaging/icons), with 16
// and 48 pixel copies for the title bar and Explorer.
#define VELDRIN_PANEL_ICON 1
