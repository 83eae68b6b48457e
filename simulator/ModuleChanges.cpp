/*
 * Collapses a burst of listener calls into one queued Changed(), with pending_ as the latch from
 * the first call until delivery.
 */
#include "simulator/ModuleChanges.h"

#include "sim/EmulatedModule.h"

namespace veldrin::sim {

ModuleChanges::ModuleChanges(EmulatedModule& module, QObject* parent)
    : QObject(parent), module_(module) {
    module_.SetChangeListener([this] { MarkChanged(); });
}

ModuleChanges::~ModuleChanges() {
    module_.SetChangeListener({});
}

void ModuleChanges::MarkChanged() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, &ModuleChanges::EmitChanged, Qt::QueuedConnection);
}

void ModuleChanges::EmitChanged() {
    // Cleared before the emit, so a change made by a slot queues another signal.
    pending_ = false;
    emit Changed();
}

} // namespace veldrin::sim
