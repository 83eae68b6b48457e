#pragma once

namespace veldrin::bench {

// The emulated inpout32.dll as a program sees it, under a veldrin-sim.exe
// --serve that the bench starts itself, beside the bench's in-process
// stand-in (veldrin-bench-inpout32.dll) and a bare system call of the same
// run: Out32 and Inp32 each, and their rates with 2, 4 and 8 threads against
// one thread's. Printed one a line, as the Linux bench prints its own;
// skipped, with the reason, where the simulator does not start.
void PrintLibraryCosts();

} // namespace veldrin::bench
