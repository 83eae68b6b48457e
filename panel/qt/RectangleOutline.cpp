#include "panel/qt/RectangleOutline.h"

#include <QPainter>

namespace veldrin {

RectangleOutline::RectangleOutline(int lineWidth, QWidget* parent)
    : QWidget(parent), lineWidth_(lineWidth) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RectangleOutline::paintEvent(QPaintEvent* /*event*/) {
    // Four bands of whole pixels: exact at any line width, with no pen
    // rounding at the corners.
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::WindowText);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, lineWidth_, colour);
    painter.fillRect(0, h - lineWidth_, w, lineWidth_, colour);
    painter.fillRect(0, 0, lineWidth_, h, colour);
    painter.fillRect(w - lineWidth_, 0, lineWidth_, h, colour);
}

} // namespace veldrin
