#pragma once

namespace veldrin::bench {

// Registers the cost of one reading of the real counter and of one write to
// the emulated module's port, each the median of repeated runs.
void RegisterCostBenchmarks();

} // namespace veldrin::bench
