#include "simulator/SimOptions.h"
#include "simulator/Simulator.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    const auto commandLine = veldrin::sim::ParseCommandLine({argv + 1, argv + argc});
    if (!commandLine.options) {
        (commandLine.exitStatus == 0 ? std::cout : std::cerr) << commandLine.message << std::flush;
        return commandLine.exitStatus;
    }
    int qtArgc = 1; // the command line is the simulator's own: Qt sees none of it
    QApplication application(qtArgc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin-sim"));
    veldrin::sim::Simulator simulator(*commandLine.options);
    return simulator.Run();
}
