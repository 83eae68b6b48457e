#pragma once

#include <QObject>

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

signals:
    void Changed();
    void EachChange();

private:
    void MarkChanged();
    void EmitChanged();

    module::EmulatedModule& module_;
    bool pending_ = false;
};

} // namespace veldrin::sim
