#include "veldrin/CheckRun.h"
#include "veldrin/WindowsCommandLine.h"

#include "panel/win32/RunPanel.h"

#include "platform/windows/PerformanceCounter.h"
#include "platform/windows/PlatformClockAndCharacterSet.h"
#include "platform/windows/PortLibraryWriter.h"
#include "platform/windows/StandardStreams.h"

#include "commandline/PortNames.h"

#include <windows.h>

#include <exception>
#include <string>

// veldrin.exe [--port ADDRESS] [--wiring NAME|MAP] [--busy-flag] [--check]:
// without arguments, the panel on the first parallel port over Veldrin's own
// cable.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const auto commandLine = veldrin::ParsePanelCommandLine(
        veldrin::WindowsArguments(), veldrin::PortNaming::WindowsBaseAddress);
    if (!commandLine.options) {
        veldrin::ShowCommandLineAnswer(commandLine);
        return commandLine.exitStatus;
    }
    const veldrin::PanelOptions& options = *commandLine.options;
    const std::uint16_t base = options.baseAddress.value_or(veldrin::DataPort);
    if (options.check) {
        // No window: the findings go to the console that started the
        // program, or to where its output was sent.
        const veldrin::StandardStreams streams;
        veldrin::PortLibraryWriter port(veldrin::PortLibraryWriter::RealLibraryCalls(), base);
        veldrin::PerformanceCounter counter;
        return veldrin::RunCheck(
            port, port, counter, veldrin::PlatformClockAndCharacterSet(), options,
            "the port at " + veldrin::commandline::AddressText(base), [] { return false; },
            [&streams](const std::string& line) { streams.WriteOutput(line + "\n"); },
            [&streams](const std::string& line) { streams.WriteError(line + "\n"); });
    }
    const veldrin::Win32FatalErrorReporter reportFatal = veldrin::Win32MessageBoxErrorReporter();
    try {
        veldrin::PortLibraryWriter port(veldrin::PortLibraryWriter::RealLibraryCalls(), base);
        veldrin::PerformanceCounter counter;
        veldrin::frmMain window(port, counter, veldrin::PlatformClockAndCharacterSet(),
                                reportFatal);
        window.Driver().UseCable(options.wiring);
        if (options.busyFlag) {
            window.Driver().ReadThrough(port);
            window.Driver().WaitOnBusyFlag();
        }
        return veldrin::RunPanel(window);
    } catch (const std::exception& error) {
        // The window itself could not be made: the handlers' own errors
        // never come this far.
        reportFatal(std::string("Veldrin cannot start: ") + error.what(), nullptr);
        return 1;
    }
}
