#include "panel/RunPanel.h"
#include "panel/SignalCloser.h"
#include "panel/StartApplication.h"

#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PpdevPortWriter.h"
#include "platform/linux/StandardDescriptors.h"
#include "platform/linux/StrftimeClock.h"

#include "driver/Windows1252CharacterSet.h"

#include <memory>

int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    const auto application = veldrin::StartApplication(argc, argv, "veldrin");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port;
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter, veldrin::MessageBoxErrorReporter(),
                            std::make_unique<veldrin::StrftimeClock>(),
                            std::make_unique<veldrin::Windows1252CharacterSet>());
    const veldrin::SignalCloser closer(window);
    return veldrin::RunPanel(window);
}
