/*
 * Hands the core's status line for the module to Qt as text.
 */
#include "simulator/qt/ModuleStatus.h"

#include "simulator/core/StatusLine.h"

namespace veldrin::sim {

QString ModuleStatusText(const module::EmulatedModule& module) {
    return QString::fromStdString(StatusLine(module));
}

} // namespace veldrin::sim
