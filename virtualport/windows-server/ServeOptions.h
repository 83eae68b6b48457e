#pragma once

#include "commandline/OptionReader.h"

#include <optional>
#include <string>

namespace veldrin::virtualport {

// The options only veldrin-sim.exe has: --serve, to take the calls of
// Veldrin's emulated port libraries instead of showing the panel, and
// --record FILE, to write each call it takes to FILE.
struct ServeOptions {
    bool serve = false;
    std::optional<std::string> recordPath;
};

// --serve and --record FILE, read into `into` beside the module's options;
// --record without --serve is a bad option.
[[nodiscard]] commandline::OptionGroup ServeOptionGroup(ServeOptions& into);

} // namespace veldrin::virtualport
