#pragma once

#include <string>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The one status line under the glass, in UTF-8: the controller's mode (bus,
// lines, font), its address counter, and the bus-timing report, e.g.
// "8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK", then each
// request the emulation does not carry out.
[[nodiscard]] std::string StatusLine(const module::EmulatedModule& module);

} // namespace veldrin::sim
