#pragma once

#include "module/ModuleFault.h"

#include "driver/Wiring.h"

#include <string>

namespace veldrin::check {

// A module line by its pins: "D3 (module pin 10, connector pin 5)", the
// module's pin on the usual 16-pin header.
[[nodiscard]] std::string LineAndPins(ModuleLine line, const Wiring& wiring);

// What the fault is on this cable, what a module with it does, and what to
// do about it, in a sentence or two.
[[nodiscard]] std::string FaultAdvice(const module::ModuleFault& fault, const Wiring& wiring);

} // namespace veldrin::check
