/*
 * Converts between Qt's types and the core's placement rule; the module's rectangle starts at 0, 0
 * because only its size is known yet.
 */
#include "simulator/qt/ModulePlacement.h"

#include "simulator/core/FramePlacement.h"

#include "panel/qt/QtRect.h"

namespace veldrin::sim {

QPoint ModuleFramePosition(const QRect& panelFrame, const QSize& moduleFrame,
                           const QRect& available) {
    const FramePoint place =
        ModuleFramePlace(FromQRect(panelFrame), {0, 0, moduleFrame.width(), moduleFrame.height()},
                         FromQRect(available));
    return {place.x, place.y};
}

} // namespace veldrin::sim
