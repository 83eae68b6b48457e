#pragma once

#include "driver/Wiring.h"

#include <string>
#include <string_view>
#include <vector>

namespace veldrin {

// The named cables, in the --wiring syntax: Veldrin's own first (the
// default), then those of the common LCD programs.
struct WiringPreset {
    std::string_view name;
    std::string_view map;
    std::string_view about; // one line for --help
};

[[nodiscard]] std::vector<WiringPreset> WiringPresets();

// Veldrin's own cable: D0-D7 on pins 2-9, E on 1, RS on 14, R/W grounded.
[[nodiscard]] Wiring VeldrinWiring();

// A wiring read from a preset's name or a map of one's own, or the one line
// that says what is wrong with it.
struct WiringChoice {
    std::optional<Wiring> wiring;
    std::string error;
};

// A map names each module line with its pin, or gnd: "E=1,RS=14,RW=gnd,D=2-9";
// a control pin also by its printer signal's name, STROBE (1), AUTOFD (14),
// INIT (16) or SLCTIN (17), and ground as GND: "E=STROBE,RS=AUTOFD,RW=GND,D=2-9".
// D=a-b puts D0-D7 (eight pins) or D4-D7 (four pins, a 4-bit cable) on the
// pins from a to b in order; D0=..D7= name single lines. E and RS need a pin,
// R/W and E2 may be left out (grounded, none).
[[nodiscard]] WiringChoice ParseWiring(std::string_view text);

} // namespace veldrin
