#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace veldrin::sim {

// Where the module's window opens beside the panel, frames included: the top
// left of its frame, given the panel's frame, the module window's frame size
// and the available area of the panel's screen (without its panels and docks).
//
// It tries below the panel, then right of it, left of it and above it, each a
// gap away and centred on the panel along the other side, and keeps each on
// the available area. The first that covers no part of the panel's frame
// wins. On a screen too small for both windows side by side, the place that
// covers the least of the panel does.
[[nodiscard]] QPoint ModuleFramePosition(const QRect& panelFrame, const QSize& moduleFrame,
                                         const QRect& available);

} // namespace veldrin::sim
