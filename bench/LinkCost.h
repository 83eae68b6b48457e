#pragma once

namespace veldrin::bench {

// Registers the cost of one ppdev write and of one out instruction of a
// program on the emulated module, measured in that program under veldrin-sim
// (the preloaded library, the link and, for out, the fault handler).
void RegisterLinkCost();

} // namespace veldrin::bench
