#pragma once

#include "simulator/core/TraceOutput.h"

#include <string>

namespace veldrin::sim {

// Opens the UTF-8 `path` for the pin trace on Windows. Others may read the
// file while the run writes it, but none may write it: a second
// veldrin-sim.exe given the same path is refused before the content is cut,
// and leaves the first one's trace whole.
[[nodiscard]] TraceOpening OpenWin32TraceFile(const std::string& path);

} // namespace veldrin::sim
