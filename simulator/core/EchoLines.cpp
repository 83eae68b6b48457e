/*
 * Builds one string of framed rows, checking the display state for each to choose its characters
 * or a blank of equal width.
 */
#include "simulator/core/EchoLines.h"

#include "sim/EmulatedModule.h"

namespace veldrin::sim {

std::string EchoLines(const EmulatedModule& module) {
    const std::string blank(static_cast<std::size_t>(module.Options().columns), ' ');
    std::string text;
    for (int row = 0; row < module.Options().lines; ++row) {
        text += "|" + (module.State().displayOn ? module.VisibleText(row) : blank) + "|\n";
    }
    return text;
}

} // namespace veldrin::sim
