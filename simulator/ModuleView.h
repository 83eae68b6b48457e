#pragma once

#include "simulator/core/GlassPixels.h"

#include <QRgb>
#include <QString>
#include <QWidget>

class QTimer;

namespace veldrin::sim {

class EmulatedModule;

// The module's glass in a Qt widget: the pixels that simulator/core draws for
// the module's state, with the blink's timer and what assistive technology
// reads.
class ModuleView : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb Opaque = 0xff000000;
    static constexpr QRgb Bezel = Opaque | glass::Bezel;
    static constexpr QRgb Glass = Opaque | glass::Glass;
    static constexpr QRgb UnlitDot = Opaque | glass::UnlitDot;
    static constexpr QRgb LitDot = Opaque | glass::LitDot;

    explicit ModuleView(const EmulatedModule& module, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Where one dot is drawn: cell (row, column), dot row 0-7 from the top,
    // dot column 0-4 from the left.
    [[nodiscard]] static QRect DotRect(int row, int column, int dotRow, int dotColumn);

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
    const EmulatedModule& module_;
    QTimer* blinkTimer_;
    bool blinkBlockShown_ = true;
    QString linesAnnounced_; // what assistive technology was last told
};

} // namespace veldrin::sim
