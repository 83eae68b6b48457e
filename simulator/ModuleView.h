#pragma once

#include "sim/CharacterRom.h"

#include <QRgb>
#include <QString>
#include <QWidget>

class QTimer;

namespace veldrin::sim {

class EmulatedModule;

// The module's glass as a person sees it: one, two or four rows of dot cells
// (5x8, or 5x11 on a one-line module for the 5x10 font and its cursor)
// with gaps between the dots and wider gaps between the cells, dark dots lit
// on a green panel. Each cell shows the glyph of its character code from the character
// ROM or the CGRAM; the cursor adds the underline on the eighth dot row, and
// blink alternates the cell with a fully lit block. With the display off no
// dot is lit.
class ModuleView : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb Bezel = qRgb(0x2a, 0x2d, 0x2a);
    static constexpr QRgb Glass = qRgb(0x9c, 0xc0, 0x3a);
    static constexpr QRgb UnlitDot = qRgb(0x8e, 0xb2, 0x33);
    static constexpr QRgb LitDot = qRgb(0x22, 0x30, 0x12);

    explicit ModuleView(const EmulatedModule& module, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Where one dot is drawn: cell (row, column), dot row 0-7 (0-10 on a glass
    // of dotRows 11, see EmulatedModule::DotRows) from the top, dot column 0-4
    // from the left.
    [[nodiscard]] static QRect DotRect(int row, int column, int dotRow, int dotColumn,
                                       int dotRows = 8);

    [[nodiscard]] bool BlinkTimerRunning() const;

    // The characters on the glass, one line per row, as text: what assistive
    // technology reads out.
    [[nodiscard]] QString VisibleLines() const;

public slots:
    // Redraws from the module's current state; starts the blink timer only
    // while a blinking cursor is on screen, so an idle panel costs no time.
    void Refresh();
    // Switches the blinking cell between the block and the character.
    void ToggleBlinkPhase();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] TallGlyph CellGlyph(int row, int column, std::uint8_t code) const;

    const EmulatedModule& module_;
    QTimer* blinkTimer_;
    bool blinkBlockShown_ = true;
    QString linesAnnounced_; // what assistive technology was last told
};

} // namespace veldrin::sim
