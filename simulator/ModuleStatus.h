#pragma once

#include <QString>

namespace veldrin::sim {

class EmulatedModule;

// The one status line under the glass: the controller's mode (bus, lines,
// font), its address counter, and the bus-timing report, e.g.
// "8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK".
[[nodiscard]] QString ModuleStatusText(const EmulatedModule& module);

} // namespace veldrin::sim
