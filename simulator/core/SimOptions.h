#pragma once

#include "commandline/OptionReader.h"
#include "module/ModuleOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace veldrin::sim {

using commandline::BadOptionExitStatus;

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

// The module's options, read into `into`: --columns N, --lines 2|4,
// --size WxH, --wiring NAME|MAP, --oscillator KHZ, --fault KIND (each one
// adds a fault), --rom A00|A02 and --vcd FILE. A size no module comes in (ModuleSizes; 40x4 only on
// a wiring with E2) is a bad option.
[[nodiscard]] commandline::OptionGroup ModuleOptionGroup(SimOptions& into);

// veldrin-sim's command line on Linux, whose usage also names the program
// form (ProgramCommand.h).
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// veldrin-sim.exe's command line: the module's options and `more` beside
// them (--serve and its options).
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                           commandline::OptionGroup more);

} // namespace veldrin::sim
