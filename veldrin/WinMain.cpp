#include "veldrin/WindowsCommandLine.h"

#include "panel/win32/RunPanel.h"

#include "platform/windows/PerformanceCounter.h"
#include "platform/windows/PlatformClockAndCharacterSet.h"
#include "platform/windows/PortLibraryWriter.h"

#include <windows.h>

#include <exception>
#include <string>

// veldrin.exe [--port ADDRESS]: without arguments, the first parallel port.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const auto commandLine = veldrin::ParsePanelCommandLine(
        veldrin::WindowsArguments(), veldrin::PortNaming::WindowsBaseAddress);
    if (!commandLine.options) {
        veldrin::ShowCommandLineAnswer(commandLine);
        return commandLine.exitStatus;
    }
    const veldrin::Win32FatalErrorReporter reportFatal = veldrin::Win32MessageBoxErrorReporter();
    try {
        veldrin::PortLibraryWriter port(
            veldrin::PortLibraryWriter::RealLibraryCalls(),
            commandLine.options->baseAddress.value_or(veldrin::DataPort));
        veldrin::PerformanceCounter counter;
        veldrin::frmMain window(port, counter, veldrin::PlatformClockAndCharacterSet(),
                                reportFatal);
        return veldrin::RunPanel(window);
    } catch (const std::exception& error) {
        // The window itself could not be made: the handlers' own errors
        // never come this far.
        reportFatal(std::string("Veldrin cannot start: ") + error.what(), nullptr);
        return 1;
    }
}
