#include "panel/RunPanel.h"
#include "panel/SignalCloser.h"
#include "panel/StartApplication.h"

#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PpdevPortWriter.h"
#include "platform/linux/StandardDescriptors.h"

int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    const auto application = veldrin::StartApplication(argc, argv, "veldrin");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port;
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter);
    const veldrin::SignalCloser closer(window);
    return veldrin::RunPanel(window);
}
