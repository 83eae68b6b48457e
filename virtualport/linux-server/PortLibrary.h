#pragma once

#include <optional>
#include <string>

namespace veldrin::virtualport {

// The port library that veldrin-sim preloads into the program, where the
// build and the installation both put it: LIBDIR/veldrin/preload/ under the
// folder above the one that holds the veldrin-sim executable
// (build/veldrin-sim/../lib/veldrin/preload, /usr/bin/../lib/veldrin/preload).
// nullopt, with `message` saying where it looked, when it is not there.
[[nodiscard]] std::optional<std::string> FindPortLibrary(std::string& message);

} // namespace veldrin::virtualport
