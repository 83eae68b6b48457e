#include "veldrin/PanelCommandLine.h"

#include "panel/qt/DisplayLossWatch.h"
#include "panel/qt/RunPanel.h"
#include "panel/qt/SignalCloser.h"
#include "panel/qt/StartApplication.h"

#include "platform/linux/ClosingSignals.h"
#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PlatformClockAndCharacterSet.h"
#include "platform/linux/PpdevPortWriter.h"
#include "platform/linux/StandardDescriptors.h"

#include <csignal>
#include <iostream>

// veldrin [--port DEVICE]: without arguments, /dev/parport0.
int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    // A standard error whose reader has gone (a closed pipe) makes a message
    // fail with EPIPE instead of ending the program before it parks.
    std::signal(SIGPIPE, SIG_IGN);
    // First, so that a signal closes the program in order at every moment:
    // it outlives everything below, the port's release included.
    veldrin::ClosingSignals closingSignals;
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
    port.StopClaimingWhen([&closingSignals] { return closingSignals.Arrived(); });
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter, veldrin::PlatformClockAndCharacterSet());
    const veldrin::SignalCloser closer({closingSignals.Descriptor(),
                                        [&closingSignals] { return closingSignals.Arrived(); },
                                        [&closingSignals] { closingSignals.Take(); }},
                                       window);
    const veldrin::DisplayLossWatch displayLoss("veldrin", window);
    return veldrin::RunPanel(window);
}
