/*
 * Passes the status line, built as a UTF-8 std::string, to Qt.
 */
#include "simulator/ModuleStatus.h"

#include "simulator/core/StatusLine.h"

namespace veldrin::sim {

QString ModuleStatusText(const EmulatedModule& module) {
    return QString::fromStdString(StatusLine(module));
}

} // namespace veldrin::sim
