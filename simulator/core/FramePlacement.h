#pragma once

#include "panel/core/Rect.h"

namespace veldrin::sim {

struct FramePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

// Where the module's window opens beside the panel, frames included, in the
// desktop's pixels: the top left of its frame, given the panel's frame, the
// module window's frame size (width and height of `moduleFrame`; its place is
// not used) and the available area of the panel's screen (without its panels
// and docks).
//
// It tries below the panel, then right of it, left of it and above it, each a
// gap away and centred on the panel along the other side, and keeps each on
// the available area. The first that covers no part of the panel's frame
// wins. On a screen too small for both windows side by side, the place that
// covers the least of the panel does.
[[nodiscard]] FramePoint ModuleFramePlace(const Rect& panelFrame, const Rect& moduleFrame,
                                          const Rect& available);

// Where the module's window opens when it serves other programs' port calls,
// with no panel of its own beside it: clear of the middle of the available
// area, where a program's window opens when no window manager places it
// (Veldrin's panel among them). It goes where ModuleFramePlace puts it beside
// a frame of `centredWidth` by `centredHeight` centred on the area.
[[nodiscard]] FramePoint ServedModuleFramePlace(int centredWidth, int centredHeight,
                                                const Rect& moduleFrame, const Rect& available);

} // namespace veldrin::sim
