#include "simulator/Simulator.h"
#include "simulator/core/SimOptions.h"

#include "panel/StartApplication.h"
#include "platform/linux/StandardDescriptors.h"

#include <QApplication>

#include <csignal>
#include <iostream>

int main(int argc, char* argv[]) {
    veldrin::OpenNullOnClosedStandardDescriptors();
    // A reader of the module's lines that goes away (veldrin-sim | head -1)
    // makes the next line fail with EPIPE, and the echo stops, rather than
    // ending the program in the middle of its trace.
    std::signal(SIGPIPE, SIG_IGN);
    const auto commandLine = veldrin::sim::ParseCommandLine({argv + 1, argv + argc});
    if (!commandLine.options) {
        (commandLine.exitStatus == 0 ? std::cout : std::cerr) << commandLine.message << std::flush;
        return commandLine.exitStatus;
    }
    int qtArgc = 1; // the command line is the simulator's own: Qt sees none of it
    const auto application = veldrin::StartApplication(qtArgc, argv, "veldrin-sim");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin-sim"));
    veldrin::sim::Simulator simulator(*commandLine.options);
    return simulator.Run();
}
