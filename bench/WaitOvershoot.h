#pragma once

#include "bench/SamplePools.h"

#include <memory>

namespace veldrin::bench {

// Registers the waits of a strobe's 40 us: a bare polling loop on the counter
// and the driver's DelayMicroseconds, sampled alternately in one benchmark so
// that both see the same machine at the same moments; then nanosleep as
// other LCD programs wait, first at the thread's own priority and then under
// SCHED_RR where the system allows it. Their overshoots go into `pools`.
void RegisterWaitOvershoot(const std::shared_ptr<SamplePools>& pools);

// Prints how far each wait overshot the 40 us over all its samples (median,
// 99th percentile, maximum), and for the three after the bare loop their
// median and 99th percentile as ratios to the bare loop's: the floor that
// the machine's scheduling sets.
void PrintWaitOvershoot(const SamplePools& pools);

} // namespace veldrin::bench
