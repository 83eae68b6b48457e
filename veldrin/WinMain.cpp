#include "panel/win32/RunPanel.h"

#include "platform/windows/AnsiCodePageCharacterSet.h"
#include "platform/windows/LocaleFormatClock.h"
#include "platform/windows/PerformanceCounter.h"
#include "platform/windows/PortLibraryWriter.h"

#include <windows.h>

#include <memory>

// veldrin.exe takes no command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    veldrin::PortLibraryWriter port;
    veldrin::PerformanceCounter counter;
    veldrin::frmMain window(port, counter, veldrin::MessageBoxErrorReporter(),
                            std::make_unique<veldrin::LocaleFormatClock>(),
                            std::make_unique<veldrin::AnsiCodePageCharacterSet>());
    return veldrin::RunPanel(window);
}
