#pragma once

namespace veldrin::bench {

// Registers four waits of a strobe's 40 us, in this order: a bare polling
// loop on the counter, the driver's DelayMicroseconds, and nanosleep as other
// LCD programs wait, first at the thread's own priority and then under
// SCHED_RR where the system allows it. Each reports how far it overshoots
// the 40 us; the three after the bare loop also report their overshoot as a
// ratio to the bare loop's from the same run, the floor that the machine's
// scheduling sets.
void RegisterWaitOvershoot();

} // namespace veldrin::bench
