#pragma once

#include "panel/core/PanelLayout.h"

#include <windows.h>

#include <string>

namespace veldrin {

// Draws an owner-drawn push button in its own background colour: a raised
// bevel (sunken while pressed), the caption in black, centred and wrapped at
// word boundaries onto as many lines as it needs, and the dotted focus frame
// whenever the button has the focus, also before the keyboard has been used.
void DrawColouredButton(const DRAWITEMSTRUCT& item, panel::Rgb background,
                        const std::wstring& caption, HFONT font, UINT dpi);

} // namespace veldrin
