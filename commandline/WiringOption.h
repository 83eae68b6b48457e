#pragma once

#include "commandline/OptionReader.h"

#include "driver/Wiring.h"

namespace veldrin::commandline {

// --wiring NAME|MAP, the cable between the port and the module, as every
// program that takes it reads it: a preset's name or a map of one's own
// (ParseWiring), its help listing the presets, its error the map's own
// one line. Sets `into`.
[[nodiscard]] Option WiringOption(Wiring& into);

} // namespace veldrin::commandline
