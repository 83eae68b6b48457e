#pragma once

#include "simulator/core/SimOptions.h"

#include "virtualport/wire/LinkProtocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::sim {

// veldrin-sim [module options] [--keep-open] [--device NAME] [--base ADDRESS]
// -- PROGRAM [ARGUMENT...]: a program to run on the emulated module instead
// of the panel, and how its port appears to it.
struct ProgramCommand {
    SimOptions sim;
    bool keepOpen = false; // the module window stays once the program has ended
    std::string device = virtualport::DefaultDevice; // the ppdev name that leads to the port
    std::uint16_t base = virtualport::DefaultBase;   // the I/O address of its data register
    std::vector<std::string> program;                // the program and its arguments
};

// Whether the arguments ask for a program (they hold "--").
[[nodiscard]] bool AsksForProgram(const std::vector<std::string>& arguments);

// The outcome of reading such a command line: the command, or the exit
// status and text to show instead (the usage for --help, the version for
// --version, one line for a bad option of the module's or the program's).
struct ProgramCommandLine {
    std::optional<ProgramCommand> command;
    int exitStatus = 0;
    std::string message;
};

[[nodiscard]] ProgramCommandLine ParseProgramCommandLine(const std::vector<std::string>& arguments);

// The program form's usage line as items, for veldrin-sim's own usage.
[[nodiscard]] std::vector<std::string> ProgramFormItems();

// The program form's own options (--keep-open, --device, --base) for the
// panel form's table, which names them among the options it accepts and
// refuses them without a program.
[[nodiscard]] commandline::OptionGroup ProgramOptionsOutsideTheirForm();

} // namespace veldrin::sim
