#pragma once

#include "bench/SamplePools.h"

#include <memory>

namespace veldrin::bench {

// Registers the virtual port's costs, measured by a program of the bench's
// own (veldrin-link-cost) from inside: each register call's cost and the
// rate of several threads and processes together, under veldrin-sim and
// under the in-process stand-in (libveldrin-bench-port.so), beside a bare
// getppid of the same run; and the simulator's CPU time for each port write
// of a program, with the glass changing and without. Their figures go into
// `pools`.
void RegisterLinkCost(const std::shared_ptr<SamplePools>& pools);

// Prints them: each call through veldrin-sim and in the stand-in, with its
// ratio to the bare system call (ppdev) or to the trap alone (in and out);
// each call's rate with 2, 4 and 8 threads or processes as a ratio to one
// thread's; the simulator's CPU time per write.
void PrintLinkCost(const SamplePools& pools);

} // namespace veldrin::bench
