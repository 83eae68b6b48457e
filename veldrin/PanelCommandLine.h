#pragma once

#include "commandline/OptionReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrin {

// What --port names on the system veldrin is built for: on Linux the ppdev
// device of a port (/dev/parport1), on Windows a port's base address
// (0xD010), its data register there and its control register at base + 2.
enum class PortNaming { LinuxDevice, WindowsBaseAddress };

// The panel's options: only which port it drives. Without --port the first
// parallel port serves, as it always has.
struct PanelOptions {
    std::optional<std::string> device;        // LinuxDevice
    std::optional<std::uint16_t> baseAddress; // WindowsBaseAddress
};

// The outcome of reading the command line: options to run with, or an exit
// status with the text to show (the usage for --help and the version for
// --version, status 0; one line naming the bad argument and what is
// accepted, status 2).
struct PanelCommandLine {
    std::optional<PanelOptions> options;
    int exitStatus = 0;
    std::string message;
};

using commandline::BadOptionExitStatus;

// Reads the arguments after the program's name: --port VALUE (also
// --port=VALUE), --help (-h) and --version.
[[nodiscard]] PanelCommandLine ParsePanelCommandLine(const std::vector<std::string>& arguments,
                                                     PortNaming naming);

// "veldrin 0.1.0": the name and the version the build was made from.
[[nodiscard]] std::string PanelVersionText();

} // namespace veldrin
