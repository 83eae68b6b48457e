#pragma once

#include "simulator/core/FramePacer.h"

#include <QObject>

#include <cstdint>
#include <optional>

class QTimer;

namespace veldrin {
class HighResolutionCounter;
}

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// Turns the module's change listener, which fires on every port write that
// changes what the module shows, into one Changed() signal per display
// operation: the first change of an operation queues the signal, and the
// queue runs only when the click handler that drives the port has returned.
// The panel tells of each operation's end through OperationFinished(), which
// gives the signal at once: clicks that come faster than the operations run
// are taken in one go before the queue runs, and each still gets its own.
// EachChange() comes at once on every change, for a reader that must see
// every state of the module however fast a program's writes come.
class ModuleChanges : public QObject {
    Q_OBJECT

public:
    explicit ModuleChanges(module::EmulatedModule& module, QObject* parent = nullptr);
    ~ModuleChanges() override;

    // Emits Changed() now if the operation just finished changed the module.
    void OperationFinished();

    // For a program's run, whose writes come without end: from now on
    // Changed() comes at most once a frame of the screen (FramePacer),
    // timed on `frameClock`, the first change after a quiet frame at once;
    // OperationFinished() still gives it at once.
    void PaceAtFrames(HighResolutionCounter& frameClock);

signals:
    void Changed();
    void EachChange();

private:
    void MarkChanged();
    void EmitChanged();
    // The queued call: now, or at the frame's end when paced.
    void ChangedInFrame();
    [[nodiscard]] std::int64_t NowNs() const;

    module::EmulatedModule& module_;
    bool pending_ = false;
    HighResolutionCounter* frameClock_ = nullptr;
    std::int64_t frameClockHertz_ = 1;
    FramePacer pacer_{FramePeriodNs(0)};
    QTimer* frameTimer_ = nullptr;
};

} // namespace veldrin::sim
