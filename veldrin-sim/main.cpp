#include "simulator/core/ProgramCommand.h"
#include "simulator/core/SimOptions.h"
#include "simulator/qt/ProgramRun.h"
#include "simulator/qt/Simulator.h"

#include "panel/qt/StartApplication.h"
#include "platform/linux/ClosingSignals.h"
#include "platform/linux/PlatformClockAndCharacterSet.h"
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
    // A trace that reaches the file-size limit (ulimit -f) makes its write
    // fail with EFBIG, which ends the run in order as a full disk does,
    // rather than ending the program in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
    // First, so that a signal closes the program in order at every moment:
    // it outlives everything below.
    veldrin::ClosingSignals closingSignals;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (veldrin::sim::AsksForProgram(arguments)) {
        return veldrin::sim::RunProgramOnModule(argv, arguments, closingSignals);
    }
    const auto commandLine = veldrin::sim::ParseCommandLine(arguments);
    if (!commandLine.options) {
        (commandLine.exitStatus == 0 ? std::cout : std::cerr) << commandLine.message << std::flush;
        return commandLine.exitStatus;
    }
    int qtArgc = 1; // the command line is the simulator's own: Qt sees none of it
    const auto application = veldrin::StartApplication(qtArgc, argv, "veldrin-sim");
    QGuiApplication::setDesktopFileName(QStringLiteral("veldrin-sim"));
    veldrin::sim::Simulator simulator(*commandLine.options, veldrin::PlatformClockAndCharacterSet(),
                                      closingSignals);
    return simulator.Run();
}
