#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veldrin::virtualport {

// The options only veldrin-sim.exe has: --serve, to take the calls of
// Veldrin's emulated port libraries instead of showing the panel, and
// --record FILE, to write each call it takes to FILE.
struct ServeOptions {
    bool serve = false;
    std::optional<std::string> recordPath;
};

struct SplitArguments {
    ServeOptions serve;
    std::vector<std::string> rest; // for ParseCommandLine
    std::string error;             // a one-line message when they are wrong
};

// Takes --serve and --record FILE (also --record=FILE) out of the arguments.
[[nodiscard]] SplitArguments TakeServeOptions(const std::vector<std::string>& arguments);

// The usage's lines for them, to follow the common usage.
[[nodiscard]] std::string ServeUsageText();

} // namespace veldrin::virtualport
