#include "simulator/qt/ModuleView.h"

#include "simulator/qt/ModuleViewAccessible.h"

#include "panel/qt/QtRect.h"

#include "module/EmulatedModule.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTimer>

#include <algorithm>

namespace veldrin::sim {

ModuleView::ModuleView(const module::EmulatedModule& module, QWidget* parent)
    : QWidget(parent), module_(module), blink_(module.Options().oscillatorKhz),
      blinkTimer_(new QTimer(this)) {
    ModuleViewAccessible::Install();
    setFixedSize(sizeHint()); // the module's width never changes
    setAttribute(Qt::WA_OpaquePaintEvent);
    blinkTimer_->setInterval(blink_.TimerInterval());
    blinkTimer_->setTimerType(Qt::PreciseTimer);
    connect(blinkTimer_, &QTimer::timeout, this, &ModuleView::ToggleBlinkPhase);
    linesAnnounced_ = VisibleLines(); // a new view is read as it is, not announced
    Refresh();
}

QSize ModuleView::sizeHint() const {
    return (QSizeF(NaturalSize()) * zoom_).toSize();
}

void ModuleView::SetZoom(qreal zoom) {
    zoom_ = std::clamp(zoom, 0.1, 1.0);
    setFixedSize(sizeHint());
    update();
}

QSize ModuleView::NaturalSize() const {
    const glass::Size size = glass::GlassSize(module_);
    return {size.width, size.height};
}

QSize ModuleView::minimumSizeHint() const {
    return sizeHint();
}

QRect ModuleView::DotRect(int row, int column, int dotRow, int dotColumn, int dotRows) {
    return ToQRect(glass::DotRect(row, column, dotRow, dotColumn, dotRows));
}

bool ModuleView::BlinkTimerRunning() const {
    return blinkTimer_->isActive();
}

QString ModuleView::VisibleLines() const {
    QStringList lines;
    for (int row = 0; row < module_.Options().lines; ++row) {
        lines << QString::fromStdString(module_.VisibleText(row));
    }
    return lines.join(u'\n');
}

void ModuleView::Refresh() {
    switch (blink_.Follow(module_)) {
    case glass::CursorBlink::TimerChange::Start:
        blinkTimer_->start();
        break;
    case glass::CursorBlink::TimerChange::Stop:
        blinkTimer_->stop();
        break;
    case glass::CursorBlink::TimerChange::Keep:
        break;
    }
    // Only the cells whose dots changed are drawn on the screen again: a
    // program's writes change a character or two a frame.
    static_cast<void>(painter_.Paint(module_, blink_.BlockShown()));
    UpdateRedrawn();

    // A screen reader, when one runs, learns of new characters; the cursor
    // and the blink alone change nothing it reads.
    if (QAccessible::isActive()) {
        const QString lines = VisibleLines();
        if (lines != linesAnnounced_) {
            linesAnnounced_ = lines;
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

void ModuleView::ToggleBlinkPhase() {
    blink_.Tick();
    static_cast<void>(painter_.Paint(module_, blink_.BlockShown()));
    UpdateRedrawn();
}

void ModuleView::UpdateRedrawn() {
    const Rect& redrawn = painter_.Redrawn();
    if (redrawn.width == 0) {
        return;
    }
    // A dot's edge may fall on either pixel at a zoom below one.
    update(QRectF(redrawn.left * zoom_, redrawn.top * zoom_, redrawn.width * zoom_,
                  redrawn.height * zoom_)
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1));
}

void ModuleView::paintEvent(QPaintEvent*) {
    // The glass as Refresh and the blink last painted it: each change of the
    // module reaches the view through Refresh.
    const glass::Pixels& pixels = painter_.Drawn();
    // The pixels are 0xRRGGBB words, as QImage's RGB32 holds them.
    const QImage picture(reinterpret_cast<const uchar*>(pixels.rgb.data()), pixels.size.width,
                         pixels.size.height, pixels.size.width * 4, QImage::Format_RGB32);
    QPainter painter(this);
    // Drawn at the natural size, scaled to the zoomed one; the dots keep
    // their edges.
    painter.drawImage(rect(), picture);
}

} // namespace veldrin::sim
