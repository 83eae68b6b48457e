#include "simulator/ModuleView.h"

#include "simulator/ModuleViewAccessible.h"

#include "sim/EmulatedModule.h"

#include <QAccessible>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace veldrin::sim {

namespace {

// The glass's geometry in pixels.
constexpr int BezelWidth = 12;   // dark frame around the glass
constexpr int GlassPadding = 10; // green margin around the cells
constexpr int DotSize = 4;
constexpr int DotPitch = 5;  // a dot and the gap beside it
constexpr int CellGapX = 5;  // between the cells of a row
constexpr int CellGapY = 10; // between the rows
constexpr int DotColumns = 5;

constexpr int CellWidth = DotColumns * DotPitch - (DotPitch - DotSize);
constexpr int CellHeight(int dotRows) {
    return dotRows * DotPitch - (DotPitch - DotSize);
}
constexpr int Inset = BezelWidth + GlassPadding;

// The cursor's underline is the row below the glyph (the eighth dot row, or
// the eleventh in the 5x10 font); the blinking block lights all.
constexpr int CursorDotRow = 7;
constexpr int LargeFontCursorDotRow = 10;
constexpr std::uint8_t FullDotRow = 0x1F;

// The controller switches the blinking cell every 409.6 ms / 2 at 250 kHz;
// the timer runs to the millisecond.
constexpr std::chrono::milliseconds BlinkHalfPeriod{205};

} // namespace

ModuleView::ModuleView(const EmulatedModule& module, QWidget* parent)
    : QWidget(parent), module_(module), blinkTimer_(new QTimer(this)) {
    ModuleViewAccessible::Install();
    setFixedSize(sizeHint()); // the module's width never changes
    setAttribute(Qt::WA_OpaquePaintEvent);
    blinkTimer_->setInterval(BlinkHalfPeriod);
    blinkTimer_->setTimerType(Qt::PreciseTimer);
    connect(blinkTimer_, &QTimer::timeout, this, &ModuleView::ToggleBlinkPhase);
    linesAnnounced_ = VisibleLines(); // a new view is read as it is, not announced
    Refresh();
}

QSize ModuleView::sizeHint() const {
    const int columns = module_.Options().columns;
    return {2 * Inset + columns * (CellWidth + CellGapX) - CellGapX,
            2 * Inset + module_.Options().lines * (CellHeight(module_.DotRows()) + CellGapY) -
                CellGapY};
}

QSize ModuleView::minimumSizeHint() const {
    return sizeHint();
}

QRect ModuleView::DotRect(int row, int column, int dotRow, int dotColumn, int dotRows) {
    return {Inset + column * (CellWidth + CellGapX) + dotColumn * DotPitch,
            Inset + row * (CellHeight(dotRows) + CellGapY) + dotRow * DotPitch, DotSize, DotSize};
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
    const bool blinking = module_.State().displayOn && module_.State().blinkOn && module_.Cursor();
    if (blinking && !blinkTimer_->isActive()) {
        blinkBlockShown_ = true;
        blinkTimer_->start();
    } else if (!blinking) {
        blinkTimer_->stop();
    }
    update();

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
    blinkBlockShown_ = !blinkBlockShown_;
    update();
}

TallGlyph ModuleView::CellGlyph(int row, int column, std::uint8_t code) const {
    const ControllerState& state = module_.StateOfRow(row);
    if (!state.displayOn) {
        return {};
    }
    TallGlyph glyph = module_.GlyphAt(row, code);
    if (module_.Cursor() == CursorCell{row, column}) {
        const int cursorRow = module_.LargeFontShown(row) ? LargeFontCursorDotRow : CursorDotRow;
        if (state.cursorOn) {
            glyph[cursorRow] = FullDotRow;
        }
        if (state.blinkOn && blinkBlockShown_) {
            std::fill(glyph.begin(), glyph.begin() + cursorRow + 1, FullDotRow);
        }
    }
    return glyph;
}

void ModuleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Bezel));
    painter.fillRect(rect().adjusted(BezelWidth, BezelWidth, -BezelWidth, -BezelWidth),
                     QColor(Glass));

    const QColor lit(LitDot);
    const QColor unlit(UnlitDot);
    for (int row = 0; row < module_.Options().lines; ++row) {
        const std::vector<std::uint8_t> codes = module_.VisibleCodes(row);
        for (int column = 0; column < module_.Options().columns; ++column) {
            const TallGlyph glyph = CellGlyph(row, column, codes.at(column));
            for (int dotRow = 0; dotRow < module_.DotRows(); ++dotRow) {
                for (int dotColumn = 0; dotColumn < DotColumns; ++dotColumn) {
                    // Bit 4 is the leftmost dot of a glyph row.
                    const bool on = (glyph[dotRow] >> (DotColumns - 1 - dotColumn)) & 1;
                    painter.fillRect(DotRect(row, column, dotRow, dotColumn, module_.DotRows()),
                                     on ? lit : unlit);
                }
            }
        }
    }
}

} // namespace veldrin::sim
