/*
 * Reads the command line that runs a program on the emulated module, and describes that form to
 * the panel's command line. Reading and usage share one CommandForm, whose option handlers hold
 * references into a ProgramCommand and write to it while commandline::Read runs. So the command
 * must outlive its form, and its values count only once the reading is complete. The panel form
 * gets the same options with handlers that refuse them.
 */
#include "simulator/core/ProgramCommand.h"

#include "commandline/PortNames.h"

#include <algorithm>

namespace veldrin::sim {

namespace {

using commandline::Option;
using Wrong = std::optional<std::string>;

// The program form's own options, read into `command`.
commandline::OptionGroup OwnOptionGroup(ProgramCommand& command) {
    return {
        {
            Option{"--keep-open",
                   {},
                   {},
                   "keep the module window open once PROGRAM has ended",
                   [&command](const std::string&) -> Wrong {
                       command.keepOpen = true;
                       return std::nullopt;
                   }},
            Option{"--device",
                   "NAME",
                   {},
                   std::string("the ppdev device that leads to the module (default ") +
                       virtualport::DefaultDevice + ")",
                   [&command](const std::string& value) -> Wrong {
                       // The value is checked before it is stored, so a refused name leaves the
                       // default device in place.
                       if (!commandline::IsDevicePath(value)) {
                           return commandline::NotADevicePath(value, "--device");
                       }
                       command.device = value;
                       return std::nullopt;
                   }},
            Option{"--base",
                   "ADDRESS",
                   {},
                   "the port's I/O address for ioperm, in and out (default " +
                       commandline::AddressText(virtualport::DefaultBase) + ")",
                   [&command](const std::string& value) -> Wrong {
                       const auto base = commandline::ParsePortAddress(value);
                       if (!base) {
                           return commandline::NotAPortAddress(value, "--base");
                       }
                       command.base = *base;
                       return std::nullopt;
                   }},
        },
        {},
        {},
    };
}

// The form reads into `command`; the module's options are those of the
// panel form, which its usage names in one item.
commandline::CommandForm ProgramForm(ProgramCommand& command) {
    // The handlers in this group write into command.sim, so the module's options and the program's
    // own end up in one command.
    commandline::OptionGroup module = ModuleOptionGroup(command.sim);
    module.summary = "module options";
    return {
        "veldrin-sim",
        VELDRIN_VERSION,
        {std::move(module), OwnOptionGroup(command)},
        "PROGRAM [ARGUMENT...]",
        {},
        std::string("Runs PROGRAM on the emulated module instead of the panel: its ppdev calls "
                    "on ") +
            virtualport::DefaultDevice +
            " and its in and out instructions on the port's registers reach the module, which "
            "checks their timing. When PROGRAM ends, a summary of its timing is printed and "
            "veldrin-sim ends with PROGRAM's exit status.",
        "The module options are those of veldrin-sim --help.",
    };
}

} // namespace

bool AsksForProgram(const std::vector<std::string>& arguments) {
    // Only an argument that is exactly "--" counts, wherever it stands: "--help --" asks for this
    // form although no program follows.
    return std::find(arguments.begin(), arguments.end(), "--") != arguments.end();
}

ProgramCommandLine ParseProgramCommandLine(const std::vector<std::string>& arguments) {
    ProgramCommand command;
    // The form is a temporary that lives until Read returns, which is long enough for its handlers
    // to fill `command`.
    commandline::Reading reading = commandline::Read(ProgramForm(command), arguments);
    if (!reading.complete) {
        return {std::nullopt, reading.exitStatus, reading.message};
    }
    // The handlers have set the options by now; the program and its arguments come back in the
    // reading and still have to be moved over.
    command.program = std::move(reading.program);
    return {command, 0, {}};
}

commandline::OptionGroup ProgramOptionsOutsideTheirForm() {
    ProgramCommand unread;
    commandline::OptionGroup group = OwnOptionGroup(unread);
    for (Option& option : group.options) {
        // The handlers from OwnOptionGroup refer to `unread`, which dies when this function
        // returns, so every one of them must be replaced. The name is captured by value because
        // the new handler outlives the loop.
        option.take = [name = option.name](const std::string&) -> Wrong {
            return "option '" + name + "' is for a program on the module: give it before -- " +
                   "PROGRAM [ARGUMENT...]";
        };
    }
    group.otherForm = true;
    return group;
}

std::vector<std::string> ProgramFormItems() {
    // Building the form needs a command to refer to; no arguments are read into this one.
    ProgramCommand unread;
    return commandline::FormItems(ProgramForm(unread));
}

} // namespace veldrin::sim
