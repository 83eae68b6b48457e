#include "simulator/qt/ModuleChanges.h"

#include "module/EmulatedModule.h"

namespace veldrin::sim {

ModuleChanges::ModuleChanges(module::EmulatedModule& module, QObject* parent)
    : QObject(parent), module_(module) {
    module_.SetChangeListener([this] { MarkChanged(); });
}

ModuleChanges::~ModuleChanges() {
    module_.SetChangeListener({});
}

void ModuleChanges::MarkChanged() {
    emit EachChange();
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, &ModuleChanges::EmitChanged, Qt::QueuedConnection);
}

void ModuleChanges::OperationFinished() {
    EmitChanged();
}

void ModuleChanges::EmitChanged() {
    // The queued call finds nothing left when the operation's end came first.
    if (!pending_) {
        return;
    }
    pending_ = false;
    emit Changed();
}

} // namespace veldrin::sim
