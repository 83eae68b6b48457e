#include "veldrin/PanelCommandLine.h"

#include "panel/qt/RunPanel.h"
#include "panel/qt/SignalCloser.h"
#include "panel/qt/StartApplication.h"

#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PlatformClockAndCharacterSet.h"
#include "platform/linux/PpdevPortWriter.h"
#include "platform/linux/StandardDescriptors.h"

#include <iostream>

// veldrin [--port DEVICE]: without arguments, /dev/parport0.
int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    const auto commandLine =
        veldrin::ParsePanelCommandLine({argv + 1, argv + argc}, veldrin::PortNaming::LinuxDevice);
    if (!commandLine.options) {
        (commandLine.exitStatus == 0 ? std::cout : std::cerr) << commandLine.message << std::flush;
        return commandLine.exitStatus;
    }
    int qtArgc = 1; // the command line is the panel's own: Qt sees none of it
    const auto application = veldrin::StartApplication(qtArgc, argv, "veldrin");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port(
        commandLine.options->device.value_or(veldrin::PpdevPortWriter::FirstParallelPort));
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter, veldrin::PlatformClockAndCharacterSet());
    const veldrin::SignalCloser closer(window);
    return veldrin::RunPanel(window);
}
