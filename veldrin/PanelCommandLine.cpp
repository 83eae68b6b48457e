/*
 * Describes the panel's command line as a table of options and reads the arguments through it.
 * Each option carries a handler that writes into one shared PanelOptions and answers with nothing
 * to accept the value or with a text to refuse it. A rule that spans two options is a separate
 * function, handed over beside the table.
 */
#include "veldrin/PanelCommandLine.h"

#include "commandline/PortNames.h"
#include "commandline/WiringOption.h"
#include "driver/CableRegisters.h"
#include "driver/PortRegisters.h"

namespace veldrin {

namespace {

using Wrong = std::optional<std::string>;

// The naming decides which field --port can fill: the device or the base address. The other stays
// empty, and so do both without --port, which leaves the default to the caller.
commandline::Option PortOption(PortNaming naming, PanelOptions& options) {
    if (naming == PortNaming::LinuxDevice) {
        return {"--port",
                "DEVICE",
                {},
                "the ppdev device of the port the module hangs on (default /dev/parport0); ls "
                "/sys/class/parport lists the ports",
                [&options](const std::string& value) -> Wrong {
                    // Tested before it is stored, so a refused value never reaches the options.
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
                // An empty result means the text was refused. With an accepted 0x378 the data
                // register is at 0x378 and the control register at 0x37A.
                const auto address = commandline::ParsePortAddress(value);
                if (!address) {
                    return commandline::NotAPortAddress(value, "--port");
                }
                options.baseAddress = *address;
                return std::nullopt;
            }};
}

commandline::Option BusyFlagOption(PanelOptions& options) {
    return {"--busy-flag",
            {},
            {},
            "wait on the module's busy flag after each instruction instead of the fixed "
            "waits: for a slow module. Needs a cable with R/W (--wiring winamp, say) and a port "
            "that reads (bidirectional, PS/2, EPP or ECP in the BIOS setup)",
            [&options](const std::string&) -> Wrong {
                // Only notes the wish. Whether the cable can read is not asked here, because
                // --wiring may still follow on the command line.
                options.busyFlag = true;
                return std::nullopt;
            }};
}

commandline::Option CheckOption(PanelOptions& options) {
    return {"--check",
            {},
            {},
            "check the module instead of opening the panel: drive it, read it back on a cable "
            "with R/W, and print one line for each finding with what to do; on a cable without "
            "R/W show a test pattern and say what each fault makes of it",
            [&options](const std::string&) -> Wrong {
                options.check = true;
                return std::nullopt;
            }};
}

// --busy-flag reads the module, which the cable must allow.
Wrong CableReads(const PanelOptions& options) {
    if (!options.busyFlag) {
        return std::nullopt;
    }
    // WhyNoReads gives a reason when the wiring cannot read and nothing when it can; the reason
    // ends the message.
    if (const auto why = WhyNoReads(options.wiring)) {
        return "--busy-flag reads the module, and on the wiring " + options.wiring.name +
               " it cannot: " + *why;
    }
    return std::nullopt;
}

// The form keeps references to the options, in its handlers and in the cable rule, so they must
// outlive it. The rule is passed as a lambda because the options still hold their defaults while
// the form is built; calling it here would test those.
commandline::CommandForm PanelForm(PortNaming naming, PanelOptions& options) {
    return {
        "veldrin",
        VELDRIN_VERSION,
        {{{PortOption(naming, options), commandline::WiringOption(options.wiring),
           BusyFlagOption(options), CheckOption(options)},
          [&options] { return CableReads(options); },
          {}}},
        {},
        {},
        "Opens the Veldrin test panel over an HD44780 character LCD module on the parallel "
        "port. The module is initialised as the window opens; each button then runs one display "
        "operation. With --check it checks the module instead, without a window.",
        "Exit status: 0 when the panel is closed, 1 when the port or the panel fails, 2 for a "
        "bad option. With --check: 0 when the module works (or, without R/W, once the pattern "
        "is shown), 1 when the check found a fault or the port failed, 2 for a bad option.",
    };
}

} // namespace

PanelCommandLine ParsePanelCommandLine(const std::vector<std::string>& arguments,
                                       PortNaming naming) {
    PanelOptions options;
    // The form is a temporary that fills the local options while the arguments are read.
    const commandline::Reading reading = commandline::Read(PanelForm(naming, options), arguments);
    // Also taken for --help and --version, with status 0, so callers test for missing options
    // first and then take the status from the result.
    if (!reading.complete) {
        return {std::nullopt, reading.exitStatus, reading.message};
    }
    // Copied out once the reading is over, when no handler will write to them again.
    return {options, 0, {}};
}

std::string PanelVersionText() {
    // The pieces join into one literal, so VELDRIN_VERSION has to be a string literal itself.
    return "veldrin " VELDRIN_VERSION "\n";
}

} // namespace veldrin
