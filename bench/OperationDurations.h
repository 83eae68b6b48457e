#pragma once

#include "bench/SamplePools.h"

#include <memory>

namespace veldrin::bench {

// Registers the power-up initialisation, one data byte and a clear with a
// 32-character text over an in-memory port; each run's duration goes into
// `pools` as a ratio to the lower bound that its fixed waits set.
void RegisterOperationDurations(const std::shared_ptr<SamplePools>& pools);

// Prints each operation's ratio to its lower bound over all its runs: the
// median and the maximum.
void PrintOperationDurations(const SamplePools& pools);

} // namespace veldrin::bench
