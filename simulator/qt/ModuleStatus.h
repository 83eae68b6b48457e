#pragma once

#include <QString>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The one status line under the glass: the controller's mode (bus, lines,
// font), its address counter, and the bus-timing report, e.g.
// "8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK", then the
// wiring and the oscillator where they are not Veldrin's own (veldrin, 270 kHz):
// "... | wiring winamp (E=1,RS=16,RW=14,D=2-9,E2=17) | oscillator 190 kHz".
[[nodiscard]] QString ModuleStatusText(const module::EmulatedModule& module);

} // namespace veldrin::sim
