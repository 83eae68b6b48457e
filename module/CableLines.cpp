/*
 * Reduces a wiring to plain pin numbers before the lines are read from it.
 */
#include "module/CableLines.h"

namespace veldrin::module {

BusLines LinesOn(const Wiring& wiring, PinLevels pins) {
    return LinesOn(CablePinsOf(wiring), pins);
}

} // namespace veldrin::module
