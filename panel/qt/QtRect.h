#pragma once

#include "panel/core/Rect.h"

#include <QRect>

namespace veldrin {

// A rectangle of the layout, the glass or a frame as Qt holds it, and back.
[[nodiscard]] inline QRect ToQRect(const Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

[[nodiscard]] inline Rect FromQRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

} // namespace veldrin
