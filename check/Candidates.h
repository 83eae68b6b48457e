#pragma once

#include "module/ModuleFault.h"

#include "driver/Wiring.h"

#include <optional>
#include <vector>

namespace veldrin::check {

// The single faults a module can have on this cable, each a candidate for
// what the check sees: every data line the cable wires stuck low and high,
// every pair of them swapped and shorted, no module, no power, RS, E and R/W
// not connected: the order in which the check names faults that read alike.
// With `neighboursOnly`, pairs only of lines next to each
// other on the connector (where a ribbon cable swaps or shorts them), for a
// list a person reads.
[[nodiscard]] std::vector<module::ModuleFault> CandidateFaults(const Wiring& wiring,
                                                               bool neighboursOnly = false);

} // namespace veldrin::check
