#include "panel/RunPanel.h"

#include "platform/linux/MonotonicCounter.h"
#include "platform/linux/PpdevPortWriter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin"));
    veldrin::PpdevPortWriter port;
    veldrin::MonotonicCounter counter;
    veldrin::frmMain window(port, counter);
    return veldrin::RunPanel(window);
}
