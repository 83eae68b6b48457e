#include "veldrin/PanelCommandLine.h"

#include <charconv>

namespace veldrin {

namespace {

// The highest base whose control register, base + 2, is still an address.
constexpr unsigned HighestBase = 0xFFFD;

std::string Accepted(PortNaming naming) {
    return naming == PortNaming::LinuxDevice ? "--port DEVICE, --help, --version"
                                             : "--port ADDRESS, --help, --version";
}

PanelCommandLine Error(const std::string& what, PortNaming naming) {
    return {std::nullopt, BadOptionExitStatus,
            "veldrin: " + what + "; accepted: " + Accepted(naming) + "\n"};
}

// A Linux device is named by its absolute path; the file itself is opened
// only at the first write, whose error then names it.
bool IsDevicePath(const std::string& text) {
    return text.size() > 1 && text.front() == '/' && text.back() != '/';
}

} // namespace

std::optional<std::uint16_t> ParseBaseAddress(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end || value == 0 || value > HighestBase) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

PanelCommandLine ParsePanelCommandLine(const std::vector<std::string>& arguments,
                                       PortNaming naming) {
    PanelOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return {std::nullopt, 0, PanelUsageText(naming)};
        }
        if (argument == "--version") {
            return {std::nullopt, 0, PanelVersionText()};
        }
        std::optional<std::string> value;
        if (argument.starts_with("--port=")) {
            value = argument.substr(7);
        } else if (argument == "--port") {
            if (i + 1 == arguments.size()) {
                return Error("option '--port' needs a value", naming);
            }
            value = arguments[++i];
        } else {
            return Error(argument.starts_with("-") ? "unknown option '" + argument + "'"
                                                   : "unexpected argument '" + argument + "'",
                         naming);
        }

        if (naming == PortNaming::LinuxDevice) {
            if (!IsDevicePath(*value)) {
                return Error("'" + *value +
                                 "' is not a device for --port: give the port's device by its "
                                 "path, e.g. /dev/parport1",
                             naming);
            }
            options.device = *value;
        } else {
            const auto address = ParseBaseAddress(*value);
            if (!address) {
                return Error("'" + *value +
                                 "' is not a port address for --port: give the port's base "
                                 "address, e.g. 0xD010, from 0x1 to 0xFFFD",
                             naming);
            }
            options.baseAddress = *address;
        }
    }
    return {options, 0, {}};
}

std::string PanelUsageText(PortNaming naming) {
    const bool onLinux = naming == PortNaming::LinuxDevice;
    return std::string("Usage: veldrin [--port ") + (onLinux ? "DEVICE" : "ADDRESS") +
           "]\n"
           "       veldrin --help | --version\n"
           "\n"
           "Opens the Veldrin test panel over an HD44780 character LCD module on the\n"
           "parallel port. The module is initialised as the window opens; each button\n"
           "then runs one display operation.\n"
           "\n" +
           (onLinux ? "  --port DEVICE  the ppdev device of the port the module hangs on\n"
                      "                 (default /dev/parport0); ls /sys/class/parport lists\n"
                      "                 the ports\n"
                    : "  --port ADDRESS the base address of the port the module hangs on, as\n"
                      "                 Device Manager shows it (default 0x378): the data\n"
                      "                 register there, the control register at ADDRESS + 2\n") +
           "  --help         show this text\n"
           "  --version      show the program's version\n"
           "\n"
           "Exit status: 0 when the panel is closed, 1 when the port or the panel fails,\n"
           "2 for a bad option.\n";
}

std::string PanelVersionText() {
    return "veldrin " VELDRIN_VERSION "\n";
}

} // namespace veldrin
