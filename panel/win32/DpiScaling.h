#pragma once

#include "panel/core/Rect.h"

#include <windows.h>

namespace veldrin {

// The panel's layout is in pixels at 96 dpi; on a monitor of another DPI
// every position and size scales in proportion, rounded to the nearest pixel.
inline constexpr UINT LayoutDpi = 96;

[[nodiscard]] inline int Scaled(int pixels, UINT dpi) {
    return ::MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(LayoutDpi));
}

// Left, top, right and bottom of a place of the layout at `dpi`: each edge
// scaled, so neighbouring controls stay exactly as far apart as the layout
// has them.
[[nodiscard]] inline RECT ScaledRect(const Rect& place, UINT dpi) {
    return {Scaled(place.left, dpi), Scaled(place.top, dpi), Scaled(place.left + place.width, dpi),
            Scaled(place.top + place.height, dpi)};
}

} // namespace veldrin
