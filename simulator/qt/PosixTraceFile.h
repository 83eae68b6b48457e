#pragma once

#include "simulator/core/TraceOutput.h"

#include <string>

namespace veldrin::sim {

// Opens `path` for the pin trace on a POSIX system. It is opened without
// waiting (a FIFO that no program reads is refused at once rather than left
// to block the start) and locked exclusively (flock) before a byte is written
// or the old content is cut, so a second veldrin-sim given the same path
// leaves the first one's trace whole.
[[nodiscard]] TraceOpening OpenPosixTraceFile(const std::string& path);

} // namespace veldrin::sim
