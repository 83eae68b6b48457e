#include "simulator/qt/ModuleWindow.h"

#include "simulator/qt/ModuleChanges.h"
#include "simulator/qt/ModulePlacement.h"
#include "simulator/qt/ModuleStatus.h"
#include "simulator/qt/ModuleView.h"

#include "driver/HighResolutionCounter.h"
#include "panel/qt/AccessibleWindowRole.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace veldrin::sim {

namespace {

// The smallest drawing of the module, a quarter of its size, whose dots
// still show; a screen with no room even for that gets the least overlap.
constexpr int MinimumZoomTwentieths = 5;

} // namespace

ModuleWindow::ModuleWindow(const module::EmulatedModule& module, const ModuleChanges& changes,
                           HighResolutionCounter& frameClock, QWidget* parent)
    : QWidget(parent), module_(module), view_(new ModuleView(module, this)),
      status_(new QLabel(this)),
      frameClock_(frameClock), glass_{FramePacer(FramePeriodNs(screen()->refreshRate())),
                                      new QTimer(this)},
      statusLine_{FramePacer(StatusPeriodNs), new QTimer(this)} {
    frameClock_.QueryPerformanceFrequency(&frameClockHertz_);
    for (auto [paced, draw] : {std::pair{&glass_, &ModuleWindow::RefreshGlass},
                               std::pair{&statusLine_, &ModuleWindow::RefreshStatus}}) {
        paced->timer->setSingleShot(true);
        paced->timer->setTimerType(Qt::PreciseTimer);
        connect(paced->timer, &QTimer::timeout, this, [this, paced = paced, draw = draw] {
            paced->pacer.Fire(NowNs());
            (this->*draw)();
        });
    }
    InstallAccessibleWindowRole<ModuleWindow>();
    setWindowTitle(QStringLiteral("HD44780 module (simulated)"));

    status_->setObjectName(QStringLiteral("Status"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long timing report wraps under the glass instead of widening the window.
    status_->setWordWrap(true);
    status_->setFixedWidth(view_->width());

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    layout->addWidget(status_);

    connect(&changes, &ModuleChanges::Changed, this, &ModuleWindow::Follow);
    Refresh();
}

void ModuleWindow::ShowBesidePanelOnceShown(QWidget& panel) {
    panel_ = &panel;
    panel.installEventFilter(this);
}

QString ModuleWindow::StatusText() const {
    return status_->text();
}

bool ModuleWindow::eventFilter(QObject* watched, QEvent* event) {
    // A top-level window's first paint comes once the window manager has
    // framed it, so its frame is known from then on. Acted on right after
    // the paint, not inside it.
    if (event->type() == QEvent::Paint && panel_ != nullptr) {
        if (watched == panel_) {
            panel_->removeEventFilter(this);
            QTimer::singleShot(0, this, &ModuleWindow::ShowBeside);
        } else if (watched == this) {
            removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // move() places a framed window's frame.
                const QPoint wanted = PlaceFor(frameGeometry().size());
                if (frameGeometry().topLeft() != wanted) {
                    move(wanted);
                }
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::int64_t ModuleWindow::NowNs() {
    std::int64_t tick = 0;
    frameClock_.QueryPerformanceCounter(&tick);
    // Whole seconds and the rest apart, so that neither product overflows.
    const std::int64_t hertz = std::max<std::int64_t>(frameClockHertz_, 1);
    return tick / hertz * 1'000'000'000 + tick % hertz * 1'000'000'000 / hertz;
}

void ModuleWindow::Follow() {
    glass_.pacer.SetPeriod(FramePeriodNs(screen()->refreshRate()));
    FollowAtPace(glass_, &ModuleWindow::RefreshGlass);
    FollowAtPace(statusLine_, &ModuleWindow::RefreshStatus);
}

void ModuleWindow::FollowAtPace(Paced& paced, void (ModuleWindow::*draw)()) {
    const FramePacer::Step step = paced.pacer.Change(NowNs());
    if (step.drawNow) {
        paced.timer->stop();
        (this->*draw)();
    } else if (step.waitNs) {
        // Rounded up to the millisecond: the period's end, never before it.
        paced.timer->start(static_cast<int>((*step.waitNs + 999'999) / 1'000'000));
    }
}

void ModuleWindow::Refresh() {
    RefreshGlass();
    RefreshStatus();
}

void ModuleWindow::RefreshGlass() {
    view_->Refresh();
}

void ModuleWindow::RefreshStatus() {
    const QString text = ModuleStatusText(module_);
    // The same text laid out again would cost the same.
    if (text != status_->text()) {
        status_->setText(text);
    }
}

void ModuleWindow::ShowBeside() {
    // Until shown this window has no frame: it is placed as if framed like
    // the panel, both being ordinary top-level windows, and placed again
    // with its own frame once it has one. The first place is given for the
    // client area, as the panel's is: a window manager may take a frame's
    // place given before it framed the window for the client's.
    const QRect panelFrame = panel_->frameGeometry();
    const QRect panelClient = panel_->geometry();
    const QMargins frame(
        panelClient.left() - panelFrame.left(), panelClient.top() - panelFrame.top(),
        panelFrame.right() - panelClient.right(), panelFrame.bottom() - panelClient.bottom());
    // The largest drawing, in steps of a twentieth, whose window finds a
    // clear place; the status line keeps the glass's width.
    QSize client;
    QPoint frameTopLeft;
    for (int twentieths = 20; twentieths >= MinimumZoomTwentieths; --twentieths) {
        view_->SetZoom(twentieths / 20.0);
        status_->setFixedWidth(view_->width());
        layout()->activate();
        client = sizeHint();
        frameTopLeft = PlaceFor(client.grownBy(frame));
        if (Clear(frameTopLeft, client.grownBy(frame))) {
            break;
        }
    }
    setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), client));
    installEventFilter(this);
    show();
}

void ModuleWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closed();
}

bool ModuleWindow::Clear(const QPoint& frameTopLeft, const QSize& frameSize) const {
    const QRect place(frameTopLeft, frameSize);
    return !place.intersects(panel_->frameGeometry()) &&
           panel_->screen()->availableGeometry().contains(place);
}

QPoint ModuleWindow::PlaceFor(const QSize& frameSize) const {
    return ModuleFramePosition(panel_->frameGeometry(), frameSize,
                               panel_->screen()->availableGeometry());
}

} // namespace veldrin::sim
