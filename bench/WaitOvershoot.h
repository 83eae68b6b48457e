#pragma once

namespace veldrin::bench {

// Prints how far DelayMicroseconds(40) overshoots its target on the real
// counter, beside a bare polling loop's figures from the same run: the floor
// that the machine's scheduling sets.
void PrintWaitOvershoot();

} // namespace veldrin::bench
