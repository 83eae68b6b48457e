#include "panel/win32/RunPanel.h"

#include "platform/windows/PerformanceCounter.h"
#include "platform/windows/PlatformClockAndCharacterSet.h"
#include "platform/windows/PortLibraryWriter.h"

#include <windows.h>

#include <exception>
#include <string>

// veldrin.exe takes no command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const veldrin::Win32FatalErrorReporter reportFatal = veldrin::Win32MessageBoxErrorReporter();
    try {
        veldrin::PortLibraryWriter port;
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
