#pragma once

#include <string>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The one status line under the glass, in UTF-8: what the glass shows when
// no text can (a module not yet initialised, the display off), the
// controller's mode (bus, lines, font), its address counter, and the
// bus-timing report with the writes a real module would have lost, e.g.
// "8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK"; then the
// cable and the clock where they are not Veldrin's own, the faults the module
// was given ("fault: D3 stuck low"), and the line that says the cable does
// not seem to be the program's.
[[nodiscard]] std::string StatusLine(const module::EmulatedModule& module);

} // namespace veldrin::sim
