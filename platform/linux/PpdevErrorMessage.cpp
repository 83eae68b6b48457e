/*
 * Builds the texts that the port writer throws. A failed system call gives a step and an errno
 * value: the step chooses the opening words, and both together choose the advice at the end. A
 * port held too long and a refused address have messages of their own, since no errno value
 * explains them to the user. Nothing here keeps state.
 */
#include "platform/linux/PpdevErrorMessage.h"

#include "driver/PortRegisters.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace veldrin {
namespace {

std::string Hex(std::uint16_t address) {
    // The longest result, "0xFFFF", takes seven characters with its terminator, so eight are
    // enough.
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", unsigned{address});
    return text;
}

std::string Attempt(std::string_view device, PpdevStep step) {
    const std::string name(device);
    switch (step) {
    case PpdevStep::Open:
        return "Cannot open " + name;
    case PpdevStep::Claim:
        return "Cannot claim the parallel port through " + name;
    case PpdevStep::WriteData:
        return "Cannot write the data register (" + Hex(DataPort) + ") through " + name;
    case PpdevStep::WriteControl:
        return "Cannot write the control register (" + Hex(ControlPort) + ") through " + name;
    case PpdevStep::TurnDataLines:
        return "Cannot turn the data lines (" + Hex(DataPort) + ") to input or back through " +
               name;
    case PpdevStep::ReadData:
        return "Cannot read the data register (" + Hex(DataPort) + ") through " + name;
    case PpdevStep::ReadStatus:
        return "Cannot read the status register (" + Hex(StatusPort) + ") through " + name;
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "Cannot use " + name;
}

// This and the other remedies begin with a blank because they are joined on directly after a full
// stop.
constexpr std::string_view LoadModules =
    " Load the parport_pc and ppdev modules (sudo modprobe parport_pc ppdev).";
constexpr std::string_view JoinLpGroup =
    " Add your user to the lp group (sudo adduser $USER lp), then log out and in again.";
constexpr std::string_view PortWentAway =
    " The parallel port went away while the panel was using it: its driver was unloaded or its "
    "adapter removed. Check the port (dmesg | grep parport), then start Veldrin again.";
constexpr std::string_view NoPortBehind =
    " There is no parallel port behind this device: check that the port is enabled in the BIOS "
    "setup and that the parport_pc module has found it (dmesg | grep parport).";

// The same error can need different advice by step: ENODEV from Open gives LoadModules, from
// WriteData PortWentAway. The views point at constants, so they outlive the call; an empty one
// means no advice is known.
std::string_view Remedy(PpdevStep step, int error) {
    switch (error) {
    case ENOENT:
        return LoadModules;
    case ENODEV:
        // Before the open the port was never there; after it, the device
        // behind the open descriptor has gone.
        return step == PpdevStep::Open ? LoadModules : PortWentAway;
    case EACCES:
    case EPERM:
        return JoinLpGroup;
    case ENXIO:
        // Opening a device node whose driver is not loaded gives ENXIO; a
        // claim gives it when ppdev has no port for the node's number.
        if (step == PpdevStep::Open) {
            return LoadModules;
        }
        if (step == PpdevStep::Claim) {
            return NoPortBehind;
        }
        return {};
    default:
        return {};
    }
}

} // namespace

std::string PpdevErrorMessage(std::string_view device, PpdevStep step, int error) {
    // ENOENT at Open gives "Cannot open /dev/parport0: ", the system's text, a full stop and
    // LoadModules; with no remedy the message ends at the full stop.
    return Attempt(device, step) + ": " + std::generic_category().message(error) + "." +
           std::string(Remedy(step, error));
}

std::string PortInUseMessage(std::string_view device, std::chrono::seconds waited) {
    const std::string name(device);
    // Borrows the claim's opening words but not the system's text, which for this case would only
    // speak of an interrupted call.
    return Attempt(device, PpdevStep::Claim) + ": another program has held it for " +
           std::to_string(waited.count()) +
           " seconds, a printer job or a second Veldrin panel perhaps. Wait until the printing "
           "has ended, or close the program that holds the port (fuser -v " +
           name + " names it), then start Veldrin again.";
}

// PortOut throws this before it binds, so a wrong address never opens the device.
std::string UnknownPortMessage(std::string_view device, std::uint16_t port) {
    return "Port " + Hex(port) + " cannot be written through " + std::string(device) +
           ": only the data register " + Hex(DataPort) + " and the control register " +
           Hex(ControlPort) + " are wired to the display.";
}

std::string UnreadablePortMessage(std::string_view device, std::uint16_t port) {
    return "Port " + Hex(port) + " cannot be read through " + std::string(device) +
           ": only the data register " + Hex(DataPort) + " and the status register " +
           Hex(StatusPort) + " are read from the display.";
}

} // namespace veldrin
