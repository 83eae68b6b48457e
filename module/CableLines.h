#pragma once

#include "module/PinLevels.h"

#include "driver/Wiring.h"

namespace veldrin::module {

// The level the port's outputs put on a pin: the data register on pins 2-9
// while the data lines drive out, the control register (with the port's
// inversions) on pins 1, 14, 16 and 17. An input the port does not drive
// reads high at the module, whose inputs have pull-ups.
[[nodiscard]] bool PortDrivesHigh(PinLevels pins, int pin);

// The module's lines as a cable sets them from the port's pins; a grounded
// line is low.
[[nodiscard]] BusLines LinesOn(const Wiring& wiring, PinLevels pins);

} // namespace veldrin::module
