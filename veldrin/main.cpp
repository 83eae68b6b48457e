#include "veldrin/CheckRun.h"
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

// veldrin [--port DEVICE] [--wiring NAME|MAP] [--busy-flag] [--check]:
// without arguments, the panel on /dev/parport0 over Veldrin's own cable.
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
    const veldrin::PanelOptions& options = *commandLine.options;
    const std::string device = options.device.value_or(veldrin::PpdevPortWriter::FirstParallelPort);
    const auto closing = [&closingSignals] { return closingSignals.Arrived(); };
    if (options.check) {
        // No window: the findings go to standard output as they come.
        veldrin::PpdevPortWriter port(device);
        port.StopClaimingWhen(closing);
        veldrin::MonotonicCounter counter;
        return veldrin::RunCheck(
            port, port, counter, veldrin::PlatformClockAndCharacterSet(), options, device, closing,
            [](const std::string& line) { std::cout << line << std::endl; },
            [](const std::string& line) { std::cerr << line << std::endl; });
    }
    int qtArgc = 1; // the command line is the panel's own: Qt sees none of it
    const auto application = veldrin::StartApplication(qtArgc, argv, "veldrin");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port(device);
    port.StopClaimingWhen(closing);
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter, veldrin::PlatformClockAndCharacterSet());
    window.Driver().UseCable(options.wiring);
    if (options.busyFlag) {
        window.Driver().ReadThrough(port);
        window.Driver().WaitOnBusyFlag();
    }
    const veldrin::SignalCloser closer({closingSignals.Descriptor(),
                                        [&closingSignals] { return closingSignals.Arrived(); },
                                        [&closingSignals] { closingSignals.Take(); }},
                                       window);
    const veldrin::DisplayLossWatch displayLoss("veldrin", window);
    return veldrin::RunPanel(window);
}
