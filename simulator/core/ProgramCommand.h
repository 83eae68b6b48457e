#pragma once

#include "simulator/core/SimOptions.h"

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
    bool keepOpen = false;                // the module window stays once the program has ended
    std::string device = "/dev/parport0"; // the ppdev name that leads to the emulated port
    std::uint16_t base = 0x378;           // the I/O address of its data register
    std::vector<std::string> program;     // the program and its arguments
};

// Whether the arguments ask for a program (they hold "--").
[[nodiscard]] bool AsksForProgram(const std::vector<std::string>& arguments);

// The outcome of reading such a command line: the command, or the exit
// status and text that the module options' reader gives (CommandLine), or a
// bad option of the program's own.
struct ProgramCommandLine {
    std::optional<ProgramCommand> command;
    int exitStatus = 0;
    std::string message;
};

[[nodiscard]] ProgramCommandLine ParseProgramCommandLine(const std::vector<std::string>& arguments);

[[nodiscard]] std::string ProgramUsageText();

} // namespace veldrin::sim
