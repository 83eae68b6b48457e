#include "panel/qt/RunPanel.h"
#include "panel/qt/SignalCloser.h"
#include "panel/qt/StartApplication.h"

#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PlatformClockAndCharacterSet.h"
#include "platform/linux/PpdevPortWriter.h"
#include "platform/linux/StandardDescriptors.h"

int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    const auto application = veldrin::StartApplication(argc, argv, "veldrin");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port;
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter, veldrin::PlatformClockAndCharacterSet());
    const veldrin::SignalCloser closer(window);
    return veldrin::RunPanel(window);
}
