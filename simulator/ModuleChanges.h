#pragma once

#include <QObject>

namespace veldrin::sim {

class EmulatedModule;

// Turns the module's change listener, which fires on every port write that
// changes what the module shows, into one Changed() signal per display
// operation: the first change of an operation queues the signal, and the
// queue runs only when the click handler that drives the port has returned.
class ModuleChanges : public QObject {
    Q_OBJECT

public:
    explicit ModuleChanges(EmulatedModule& module, QObject* parent = nullptr);
    ~ModuleChanges() override;

signals:
    void Changed();

private:
    void MarkChanged();
    void EmitChanged();

    EmulatedModule& module_;
    bool pending_ = false;
};

} // namespace veldrin::sim
