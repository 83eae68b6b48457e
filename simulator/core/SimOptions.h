#pragma once

#include "module/ModuleOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace veldrin::sim {

// What the simulated module looks like and where its pin trace goes. The
// panel itself keeps no options: these all describe the hardware beside it.
struct SimOptions {
    module::ModuleOptions module;
    std::optional<std::string> vcdPath; // write the pin trace here
};

// The outcome of reading the command line: either options to run with, or an
// exit status with the text to print (the usage for --help and the version for
// --version on standard output, a one-line error for a bad option on standard
// error).
struct CommandLine {
    std::optional<SimOptions> options;
    int exitStatus = 0;
    std::string message;
};

inline constexpr int BadOptionExitStatus = 2;

// Reads the arguments after the program's name. Accepts --columns N,
// --lines 2|4, --size WxH, --rom A00|A02, --wiring NAME|MAP, --oscillator KHZ,
// --vcd FILE (each also as --name=value), --help and --version. A size no
// module comes in (IsModuleSize; 40x4 only on a wiring with E2) is a bad option.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

[[nodiscard]] std::string UsageText();

// "veldrin-sim 0.1.0": the name and the version the build was made from.
[[nodiscard]] std::string VersionText();

} // namespace veldrin::sim
