#include "simulator/ModulePlacement.h"

#include <algorithm>
#include <array>

namespace veldrin::sim {

namespace {

constexpr int Gap = 32; // pixels between the two frames

// Moves `place` into `available` as far as it fits; a window larger than the
// area keeps its top left on it, so its title bar stays reachable.
QRect KeptOn(QRect place, const QRect& available) {
    place.moveLeft(
        std::max(available.left(), std::min(place.left(), available.right() + 1 - place.width())));
    place.moveTop(
        std::max(available.top(), std::min(place.top(), available.bottom() + 1 - place.height())));
    return place;
}

qint64 OverlapArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64{common.width()} * common.height();
}

} // namespace

QPoint ModuleFramePosition(const QRect& panelFrame, const QSize& moduleFrame,
                           const QRect& available) {
    const int centredLeft = panelFrame.left() + (panelFrame.width() - moduleFrame.width()) / 2;
    const int centredTop = panelFrame.top() + (panelFrame.height() - moduleFrame.height()) / 2;
    const std::array<QPoint, 4> wanted{
        QPoint(centredLeft, panelFrame.bottom() + 1 + Gap),                 // below
        QPoint(panelFrame.right() + 1 + Gap, centredTop),                   // right
        QPoint(panelFrame.left() - Gap - moduleFrame.width(), centredTop),  // left
        QPoint(centredLeft, panelFrame.top() - Gap - moduleFrame.height()), // above
    };

    QRect best;
    qint64 bestOverlap = -1;
    for (const QPoint& topLeft : wanted) {
        const QRect place = KeptOn(QRect(topLeft, moduleFrame), available);
        const qint64 overlap = OverlapArea(place, panelFrame);
        if (overlap == 0) {
            return place.topLeft();
        }
        if (bestOverlap < 0 || overlap < bestOverlap) {
            best = place;
            bestOverlap = overlap;
        }
    }
    return best.topLeft();
}

} // namespace veldrin::sim
