#include "panel/DisplayLossWatch.h"
#include "panel/RunPanel.h"
#include "panel/SignalCloser.h"
#include "panel/StartApplication.h"

#include "platform/linux/ClosingSignals.h"
#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PpdevPortWriter.h"
#include "platform/linux/StandardDescriptors.h"

#include <csignal>

int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    // A standard error whose reader has gone (a closed pipe) makes a message
    // fail with EPIPE instead of ending the program before it parks.
    std::signal(SIGPIPE, SIG_IGN);
    // First, so that a signal closes the program in order at every moment:
    // it outlives everything below, the port's release included.
    veldrin::ClosingSignals closingSignals;
    const auto application = veldrin::StartApplication(argc, argv, "veldrin");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port;
    port.StopClaimingWhen([&closingSignals] { return closingSignals.Arrived(); });
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter);
    const veldrin::SignalCloser closer(closingSignals, window);
    const veldrin::DisplayLossWatch displayLoss("veldrin", window);
    return veldrin::RunPanel(window);
}
