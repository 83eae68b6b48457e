#pragma once

#include "simulator/core/FramePacer.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QTimer;

namespace veldrin {
class HighResolutionCounter;
}

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

class ModuleChanges;
class ModuleView;

// The simulated hardware beside the panel: a top-level window with the
// module's glass and one status line under it. It may be moved; closing it
// ends the program as closing the panel does (Closed). Assistive technology
// sees it as a window. The glass follows the module's changes at most once
// a frame of the screen, and the status line, which a person reads, at most
// ten times a second (FramePacer), both timed on `frameClock`: a program's
// flood of writes draws the glass sixty times a second and lays the
// word-wrapped status line out ten times, not once a character.
class ModuleWindow : public QWidget {
    Q_OBJECT

public:
    ModuleWindow(const module::EmulatedModule& module, const ModuleChanges& changes,
                 HighResolutionCounter& frameClock, QWidget* parent = nullptr);

    // Shows this window beside the panel on the panel's screen, covering no
    // part of it, frames included, once the panel is on screen, so that a
    // failed load, which never shows the panel, shows neither. The panel's
    // first paint is the moment: a window manager has framed it by then.
    // Where the module at its natural size finds no such place (a small
    // screen, or a large scale factor), it is drawn smaller until it does.
    void ShowBesidePanelOnceShown(QWidget& panel);

    [[nodiscard]] QString StatusText() const;

    // How often the status line follows the module at most.
    static constexpr std::int64_t StatusPeriodNs = 100'000'000;

signals:
    // The user has closed this window, by whatever way.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A drawing that follows the module's changes at a pace: now, or at the
    // end of its period by its timer.
    struct Paced {
        FramePacer pacer;
        QTimer* timer;
    };

    // A change of the module: each part drawn now or at its period's end.
    void Follow();
    void FollowAtPace(Paced& paced, void (ModuleWindow::*draw)());
    void Refresh();
    void RefreshGlass();
    void RefreshStatus();
    [[nodiscard]] std::int64_t NowNs();
    void ShowBeside();
    // The top left of this window's frame beside the panel, for a frame of that size.
    [[nodiscard]] QPoint PlaceFor(const QSize& frameSize) const;
    // Whether a frame of that size at that place stays on the screen and off the panel.
    [[nodiscard]] bool Clear(const QPoint& frameTopLeft, const QSize& frameSize) const;

    const module::EmulatedModule& module_;
    ModuleView* view_;
    QLabel* status_;
    QWidget* panel_ = nullptr;
    HighResolutionCounter& frameClock_;
    std::int64_t frameClockHertz_ = 1;
    Paced glass_;
    Paced statusLine_;
};

} // namespace veldrin::sim
