#pragma once

#include "simulator/core/CursorBlink.h"
#include "simulator/core/GlassPixels.h"

#include <QRgb>
#include <QString>
#include <QWidget>

class QTimer;

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The module's glass in a Qt widget: the pixels that simulator/core draws for
// the module's state (see glass::GlassPixels), scaled by the zoom, with the
// blink's timer and what assistive technology reads.
class ModuleView : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb Opaque = 0xff000000;
    static constexpr QRgb Bezel = Opaque | glass::Bezel;
    static constexpr QRgb Glass = Opaque | glass::Glass;
    static constexpr QRgb UnlitDot = Opaque | glass::UnlitDot;
    static constexpr QRgb LitDot = Opaque | glass::LitDot;

    explicit ModuleView(const module::EmulatedModule& module, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Draws the whole module `zoom` times its natural size (at most 1), so
    // that it fits beside the panel on a small or strongly scaled screen.
    void SetZoom(qreal zoom);
    [[nodiscard]] qreal Zoom() const { return zoom_; }

    // Where one dot is drawn at the natural size: cell (row, column), dot row
    // 0-7 (0-10 on a glass of dotRows 11, see EmulatedModule::DotRows) from
    // the top, dot column 0-4 from the left.
    [[nodiscard]] static QRect DotRect(int row, int column, int dotRow, int dotColumn,
                                       int dotRows = 8);

    [[nodiscard]] bool BlinkTimerRunning() const;

    // The characters on the glass, one line per row, as text: what assistive
    // technology reads out.
    [[nodiscard]] QString VisibleLines() const;

public slots:
    // Redraws from the module's current state; the blink timer runs only
    // while a blinking cursor is on screen (see glass::CursorBlink).
    void Refresh();
    // The blink timer's tick: the blinking cell switches between the block
    // and the character.
    void ToggleBlinkPhase();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QSize NaturalSize() const;
    // Asks for the paint of the part of the view the painter last drew again.
    void UpdateRedrawn();

    const module::EmulatedModule& module_;
    glass::CursorBlink blink_;
    glass::GlassPainter painter_; // the glass as last drawn
    QTimer* blinkTimer_;
    qreal zoom_ = 1.0;
    QString linesAnnounced_; // what assistive technology was last told
};

} // namespace veldrin::sim
