#pragma once

namespace veldrin {

// The number of ticks that a wait of `us` microseconds lasts at `frequency`
// ticks per second: the request scaled to seconds first, the frequency
// entering last, no division, in double precision.
//
// A target that is not a finite number is a floating-point fault and raises
// FloatingPointError: with finite operands a product turns infinite only by
// an overflow and NaN only by an invalid operation, and an operand that is
// itself infinite or NaN carries on into the product. Checking the value
// rather than the FPU's status flags costs a few instructions where reading
// the flags costs a CPUID (trapped under a hypervisor), and a flag that the
// caller left raised cannot pass for a fault of this computation.
[[nodiscard]] double WaitTargetTicks(double us, double frequency);

} // namespace veldrin
