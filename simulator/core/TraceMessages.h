#pragma once

#include "simulator/core/TraceOutput.h"

#include <string>

namespace veldrin::sim {

// What to tell the user when `path` cannot be taken for the pin trace: why,
// and what to do.
[[nodiscard]] std::string TraceRefusalMessage(const std::string& path, const TraceRefusal& refusal);

// What to tell the user when the trace's file at `path` refused a write: the
// failure, and the remedy that fits it.
[[nodiscard]] std::string TraceWriteFailureMessage(const std::string& path,
                                                   const TraceFileError& error);

} // namespace veldrin::sim
