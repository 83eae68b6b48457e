/*
 * Picks the top left corner for the module's window from four candidate places around a panel
 * frame. Each candidate is first moved onto the available area and then measured against the
 * panel, and the first without overlap ends the search. With no real panel, a frame centred on the
 * area stands in for it and takes the same path.
 */
#include "simulator/core/FramePlacement.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace veldrin::sim {

namespace {

constexpr int Gap = 32; // pixels between the two frames

// Moves `place` into `available` as far as it fits; a window larger than the
// area keeps its top left on it, so its title bar stays reachable.
Rect KeptOn(Rect place, const Rect& available) {
    // The outer max wins when the window is too wide: 1200 pixels on an area from 0 to 1000 give
    // -200, raised to 0.
    place.left = std::max(available.left,
                          std::min(place.left, available.left + available.width - place.width));
    place.top = std::max(available.top,
                         std::min(place.top, available.top + available.height - place.height));
    return place;
}

std::int64_t OverlapArea(const Rect& a, const Rect& b) {
    const int width = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const int height = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    // Checked before multiplying, as two negative sides would give a positive area; frames that
    // only touch count as 0.
    return width <= 0 || height <= 0 ? 0 : std::int64_t{width} * height;
}

} // namespace

FramePoint ModuleFramePlace(const Rect& panelFrame, const Rect& moduleFrame,
                            const Rect& available) {
    const int width = moduleFrame.width;
    const int height = moduleFrame.height;
    const int centredLeft = panelFrame.left + (panelFrame.width - width) / 2;
    const int centredTop = panelFrame.top + (panelFrame.height - height) / 2;
    const std::array<FramePoint, 4> wanted{
        FramePoint{centredLeft, panelFrame.top + panelFrame.height + Gap}, // below
        FramePoint{panelFrame.left + panelFrame.width + Gap, centredTop},  // right
        FramePoint{panelFrame.left - Gap - width, centredTop},             // left
        FramePoint{centredLeft, panelFrame.top - Gap - height},            // above
    };

    Rect best;
    std::int64_t bestOverlap = -1;
    for (const FramePoint& topLeft : wanted) {
        // The move can push a place back over the panel, so overlap is measured after it: a top of
        // 932 for a height of 200 on a 1000 pixel area becomes 800.
        const Rect place = KeptOn({topLeft.x, topLeft.y, width, height}, available);
        const std::int64_t overlap = OverlapArea(place, panelFrame);
        if (overlap == 0) {
            return {place.left, place.top};
        }
        // A tie keeps the earlier place, and -1 lets the first one in.
        if (bestOverlap < 0 || overlap < bestOverlap) {
            best = place;
            bestOverlap = overlap;
        }
    }
    return {best.left, best.top};
}

FramePoint ServedModuleFramePlace(int centredWidth, int centredHeight, const Rect& moduleFrame,
                                  const Rect& available) {
    const Rect centred{available.left + (available.width - centredWidth) / 2,
                       available.top + (available.height - centredHeight) / 2, centredWidth,
                       centredHeight};
    return ModuleFramePlace(centred, moduleFrame, available);
}

} // namespace veldrin::sim
