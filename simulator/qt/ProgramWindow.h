#pragma once

#include "simulator/qt/ModuleWindow.h"

#include <QObject>
#include <QSocketNotifier>

namespace veldrin {
class ClosingSignals;
}

namespace veldrin::sim {

// The module window of a program's run (veldrin-sim -- PROGRAM), the run's
// only window. Closing it, by the user or through a closing signal (SIGTERM,
// SIGINT, SIGHUP), asks the run to end (Closed); the run, not the window's
// close, ends the application, since the program has to end first.
class ProgramWindow : public QObject {
    Q_OBJECT

public:
    ProgramWindow(const module::EmulatedModule& module, const ModuleChanges& changes,
                  HighResolutionCounter& frameClock, ClosingSignals& closingSignals,
                  QObject* parent = nullptr);

    void Show();
    // Shown and not closed since.
    [[nodiscard]] bool Open() const;

signals:
    void Closed();

private:
    ModuleWindow window_;
    ClosingSignals& closingSignals_;
    QSocketNotifier signalNotifier_;
};

} // namespace veldrin::sim
