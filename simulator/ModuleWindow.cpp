/*
 * Stacks the glass over a status label and keeps both in step with the module: each Changed()
 * signal runs Refresh, which redraws the view and rebuilds the text. The window stays hidden until
 * the event filter on the panel sees its first Show, then places and shows itself.
 */
#include "simulator/ModuleWindow.h"

#include "simulator/ModuleChanges.h"
#include "simulator/ModuleStatus.h"
#include "simulator/ModuleView.h"

#include "panel/AccessibleWindowRole.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace veldrin::sim {

namespace {
constexpr int GapBelowPanel = 32; // pixels between the panel and this window
}

ModuleWindow::ModuleWindow(const EmulatedModule& module, const ModuleChanges& changes,
                           QWidget* parent)
    : QWidget(parent), module_(module), view_(new ModuleView(module, this)),
      status_(new QLabel(this)) {
    InstallAccessibleWindowRole<ModuleWindow>();
    setWindowTitle(QStringLiteral("HD44780 module (simulated)"));

    status_->setObjectName(QStringLiteral("Status"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long timing report wraps under the glass instead of widening the window.
    status_->setWordWrap(true);
    // The view fixes its own size when constructed, so its width is already final here.
    status_->setFixedWidth(view_->width());

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    layout->addWidget(status_);

    connect(&changes, &ModuleChanges::Changed, this, &ModuleWindow::Refresh);
    Refresh();
}

void ModuleWindow::ShowBelowOnFirstShow(QWidget& panel) {
    panel_ = &panel;
    panel.installEventFilter(this);
}

QString ModuleWindow::StatusText() const {
    return status_->text();
}

bool ModuleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Show) {
        // One placement only: a later show of the panel neither moves this window nor reopens it
        // after the user closed it.
        panel_->removeEventFilter(this);
        PlaceBelow(*panel_);
        show();
    }
    return QWidget::eventFilter(watched, event);
}

void ModuleWindow::Refresh() {
    view_->Refresh();
    status_->setText(ModuleStatusText(module_));
}

void ModuleWindow::PlaceBelow(const QWidget& panel) {
    // Centred under the panel, kept on the panel's screen.
    const QSize size = sizeHint();
    const QRect panelFrame = panel.frameGeometry();
    const QRect screen = panel.screen()->availableGeometry();
    // QRect's right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919, a 400
    // pixel window may start at 1520 at most. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp requires, when the window is wider than the screen.
    const int x = std::clamp(panelFrame.center().x() - size.width() / 2, screen.left(),
                             std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(panelFrame.bottom() + 1 + GapBelowPanel, screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - size.height()));
    move(x, y);
}

} // namespace veldrin::sim
