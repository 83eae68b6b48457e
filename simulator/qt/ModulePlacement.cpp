#include "simulator/qt/ModulePlacement.h"

#include "simulator/core/FramePlacement.h"

namespace veldrin::sim {

namespace {

FrameRect Frame(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

} // namespace

QPoint ModuleFramePosition(const QRect& panelFrame, const QSize& moduleFrame,
                           const QRect& available) {
    const FramePoint place = ModuleFramePlace(
        Frame(panelFrame), {0, 0, moduleFrame.width(), moduleFrame.height()}, Frame(available));
    return {place.x, place.y};
}

} // namespace veldrin::sim
