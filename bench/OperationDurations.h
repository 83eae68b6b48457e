#pragma once

namespace veldrin::bench {

// Prints the duration of the power-up initialisation and of a clear with a
// 32-character text over an in-memory port, each as a ratio to the lower
// bound that its fixed waits set.
void PrintOperationDurations();

} // namespace veldrin::bench
