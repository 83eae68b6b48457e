#pragma once

#include "commandline/OptionReader.h"

#include "driver/WiringPresets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrin {

// What --port names on the system veldrin is built for: on Linux the ppdev
// device of a port (/dev/parport1), on Windows a port's base address
// (0xD010), its data register there and its control register at base + 2.
enum class PortNaming { LinuxDevice, WindowsBaseAddress };

// The panel's options: which port it drives (without --port the first
// parallel port), the cable to the module (Veldrin's own without --wiring),
// whether it waits on the busy flag instead of its fixed waits, and whether
// it checks the module without a window instead of opening the panel.
struct PanelOptions {
    std::optional<std::string> device;        // LinuxDevice
    std::optional<std::uint16_t> baseAddress; // WindowsBaseAddress
    Wiring wiring = VeldrinWiring();
    bool busyFlag = false;
    bool check = false;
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
// --port=VALUE), --wiring NAME|MAP as veldrin-sim takes it, --busy-flag
// (only on a cable that can read), --check, --help (-h) and --version.
[[nodiscard]] PanelCommandLine ParsePanelCommandLine(const std::vector<std::string>& arguments,
                                                     PortNaming naming);

// "veldrin 0.1.0": the name and the version the build was made from.
[[nodiscard]] std::string PanelVersionText();

} // namespace veldrin
