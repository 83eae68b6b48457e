/*
 * Joins two sources of closing, the user and a signal descriptor watched by the Qt event loop,
 * into the single Closed signal. Both go through the window's own close.
 */
#include "simulator/qt/ProgramWindow.h"

#include "platform/linux/ClosingSignals.h"

#include <QGuiApplication>

namespace veldrin::sim {

ProgramWindow::ProgramWindow(const module::EmulatedModule& module, const ModuleChanges& changes,
                             HighResolutionCounter& frameClock, ClosingSignals& closingSignals,
                             QObject* parent)
    : QObject(parent), window_(module, changes, frameClock), closingSignals_(closingSignals),
      signalNotifier_(closingSignals.Descriptor(), QSocketNotifier::Read) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(&window_, &ModuleWindow::Closed, this, &ProgramWindow::Closed);
    // A closing signal closes the window as the user does.
    connect(&signalNotifier_, &QSocketNotifier::activated, this, [this] {
        // The notifier fires for as long as the descriptor is readable, so the signal is taken
        // before the window closes.
        closingSignals_.Take();
        window_.close();
    });
}

void ProgramWindow::Show() {
    window_.show();
}

bool ProgramWindow::Open() const {
    return window_.isVisible();
}

} // namespace veldrin::sim
