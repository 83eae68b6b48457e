#include "simulator/core/ProgramCommand.h"

#include "virtualport/wire/LinkProtocol.h"

#include <algorithm>
#include <charconv>

namespace veldrin::sim {

namespace {

ProgramCommandLine Error(const std::string& what) {
    return {std::nullopt, BadOptionExitStatus,
            "veldrin-sim: " + what +
                "; a program runs as: veldrin-sim [module options] [--keep-open] [--device "
                "NAME] [--base ADDRESS] -- PROGRAM [ARGUMENT...]\n"};
}

std::optional<std::uint16_t> AddressFrom(std::string text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text = text.substr(2);
        base = 16;
    }
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end ||
        value > 0xFFFFU - virtualport::PortRegisterCount + 1) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

bool AsksForProgram(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--") != arguments.end();
}

ProgramCommandLine ParseProgramCommandLine(const std::vector<std::string>& arguments) {
    const auto separator = std::find(arguments.begin(), arguments.end(), "--");
    ProgramCommand command;
    command.program.assign(separator == arguments.end() ? separator : separator + 1,
                           arguments.end());
    std::vector<std::string> moduleArguments;
    for (auto it = arguments.begin(); it != separator; ++it) {
        const std::string& argument = *it;
        if (argument == "--keep-open") {
            command.keepOpen = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        if (name != "--device" && name != "--base") {
            moduleArguments.push_back(argument);
            continue;
        }
        if (!value) {
            if (it + 1 == separator) {
                return Error("option '" + name + "' needs a value");
            }
            value = *++it;
        }
        if (name == "--device") {
            if (!value->starts_with("/")) {
                return Error("'" + *value +
                             "' is no device path for --device; give one such as "
                             "/dev/parport1");
            }
            command.device = *value;
        } else {
            const auto base = AddressFrom(*value);
            if (!base) {
                return Error("'" + *value +
                             "' is no I/O address for --base; give one such as "
                             "0x378 or 0x278");
            }
            command.base = *base;
        }
    }
    const CommandLine module = ParseCommandLine(moduleArguments);
    if (!module.options) {
        return {std::nullopt, module.exitStatus,
                module.exitStatus == 0 ? ProgramUsageText() : module.message};
    }
    if (command.program.empty() || command.program.front().empty()) {
        return Error("'--' needs the program to run after it");
    }
    command.sim = *module.options;
    return {command, 0, {}};
}

std::string ProgramUsageText() {
    return "Usage: veldrin-sim [module options] [--keep-open] [--device NAME] [--base ADDRESS]\n"
           "                   -- PROGRAM [ARGUMENT...]\n"
           "\n"
           "Runs PROGRAM on the emulated module instead of the panel: its ppdev calls on\n"
           "/dev/parport0 and its in and out instructions on the port's registers reach the\n"
           "module, which checks their timing. When PROGRAM ends, a summary of its timing\n"
           "is printed and veldrin-sim ends with PROGRAM's exit status.\n"
           "\n"
           "  --keep-open      keep the module window open once PROGRAM has ended\n"
           "  --device NAME    the ppdev device that leads to the module (default /dev/parport0)\n"
           "  --base ADDRESS   the port's I/O address for ioperm, in and out (default 0x378)\n"
           "\n"
           "The module options are those of veldrin-sim --help.\n";
}

} // namespace veldrin::sim
