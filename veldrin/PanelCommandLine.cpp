#include "veldrin/PanelCommandLine.h"

#include "commandline/PortNames.h"
#include "driver/PortRegisters.h"

namespace veldrin {

namespace {

using Wrong = std::optional<std::string>;

commandline::Option PortOption(PortNaming naming, PanelOptions& options) {
    if (naming == PortNaming::LinuxDevice) {
        return {"--port",
                "DEVICE",
                {},
                "the ppdev device of the port the module hangs on (default /dev/parport0); ls "
                "/sys/class/parport lists the ports",
                [&options](const std::string& value) -> Wrong {
                    if (!commandline::IsDevicePath(value)) {
                        return commandline::NotADevicePath(value, "--port");
                    }
                    options.device = value;
                    return std::nullopt;
                }};
    }
    return {"--port",
            "ADDRESS",
            {},
            "the base address of the port the module hangs on, as Device Manager shows it "
            "(default " +
                commandline::AddressText(DataPort) +
                "): the data register there, the control register at ADDRESS + 2",
            [&options](const std::string& value) -> Wrong {
                const auto address = commandline::ParsePortAddress(value);
                if (!address) {
                    return commandline::NotAPortAddress(value, "--port");
                }
                options.baseAddress = *address;
                return std::nullopt;
            }};
}

commandline::CommandForm PanelForm(PortNaming naming, PanelOptions& options) {
    return {
        "veldrin",
        VELDRIN_VERSION,
        {{{PortOption(naming, options)}, {}, {}}},
        {},
        {},
        "Opens the Veldrin test panel over an HD44780 character LCD module on the parallel "
        "port. The module is initialised as the window opens; each button then runs one display "
        "operation.",
        "Exit status: 0 when the panel is closed, 1 when the port or the panel fails, 2 for a "
        "bad option.",
    };
}

} // namespace

PanelCommandLine ParsePanelCommandLine(const std::vector<std::string>& arguments,
                                       PortNaming naming) {
    PanelOptions options;
    const commandline::Reading reading = commandline::Read(PanelForm(naming, options), arguments);
    if (!reading.complete) {
        return {std::nullopt, reading.exitStatus, reading.message};
    }
    return {options, 0, {}};
}

std::string PanelVersionText() {
    return "veldrin " VELDRIN_VERSION "\n";
}

} // namespace veldrin
