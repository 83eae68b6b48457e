#pragma once

namespace veldrin::bench {

// Registers the power-up initialisation and a clear with a 32-character text
// over an in-memory port, each reporting its duration as a ratio to the
// lower bound that its fixed waits set.
void RegisterOperationDurations();

} // namespace veldrin::bench
