/*
 * Puts together the port writer's error texts from strings alone: nothing here calls Windows or
 * keeps state. NotLoadedReason and NoRoutineReason give fragments without a line end, which the
 * writer collects for NoPortLibraryMessage when neither library binds. NoRoutineReason's fragment
 * also goes into NoReadRoutineMessage, when a library that can write has no routine to read.
 * DriverClosedMessage takes no reason, as there the library did load.
 */
#include "platform/windows/PortLibraryMessages.h"

namespace veldrin {

std::string NotLoadedReason(std::string_view library, std::string_view reason,
                            bool notA32BitLibrary) {
    // Windows' texts for loader errors name the file by an insert, "%1",
    // which only the caller can fill: "Bad EXE format for %1.".
    std::string filled(reason);
    // The search goes on behind the inserted name, so a name that itself held "%1" could not keep
    // the loop running forever. For io.dll, "format for %1" becomes "format for io.dll".
    for (auto at = filled.find("%1"); at != std::string::npos;
         at = filled.find("%1", at + library.size())) {
        filled.replace(at, 2, library);
    }
    std::string text = std::string(library) + " could not be loaded: " + filled;
    if (notA32BitLibrary) {
        // The usual case: inpoutx64.dll renamed, or a 64-bit build of either.
        text += ". This program is 32-bit and loads only the 32-bit library, also on 64-bit "
                "Windows: inpout32.dll, not inpoutx64.dll";
    }
    return text;
}

// The writer passes the full path here, since the library did load: it shows which folder's copy
// lacks the routine.
std::string NoRoutineReason(std::string_view path, std::string_view routine,
                            std::string_view reason) {
    return std::string(path) + " has no routine " + std::string(routine) + ": " +
           std::string(reason);
}

std::string NoReadRoutineMessage(std::string_view reason) {
    return "Cannot read the parallel port: " + std::string(reason) +
           "\nReading the busy flag (--busy-flag) and checking the module (--check) need a "
           "port I/O library that reads as well as writes: io.dll with PortIn, or inpout32.dll "
           "with Inp32. Put such a one beside veldrin.exe, or start without those options.";
}

std::string NoPortLibraryMessage(const std::vector<std::string>& reasons,
                                 std::string_view programFolder, std::string_view systemFolder) {
    std::string message = "Cannot reach the parallel port: no port I/O library could be used.\n";
    for (const std::string& reason : reasons) {
        // The reasons keep the order of the attempts, io.dll before inpout32.dll, one to a line;
        // the line break is added here because the fragments have none.
        message += reason + "\n";
    }
    message += "Put io.dll, or inpout32.dll (which also works on 64-bit Windows), into the "
               "program's folder (" +
               std::string(programFolder) + ") or into the system folder (" +
               std::string(systemFolder) +
               "). They are looked for nowhere else: a copy in the current folder or on the "
               "PATH is not used.";
    return message;
}

std::string DriverClosedMessage(std::string_view path) {
    return "Cannot reach the parallel port: inpout32.dll (" + std::string(path) +
           ") is loaded, but its kernel driver is not running, so no byte would reach the "
           "port.\n"
           "The library installs its driver the first time it runs with administrator rights: "
           "start the program once with \"Run as administrator\". If the driver still does not "
           "run, Windows has refused it: current Windows versions block some port drivers by "
           "the vulnerable driver blocklist or by memory integrity (Windows Security, Device "
           "security, Core isolation), and such a driver loads only with that protection "
           "turned off.";
}

} // namespace veldrin
