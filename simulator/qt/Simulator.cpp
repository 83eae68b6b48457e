#include "simulator/qt/Simulator.h"

#include "simulator/qt/PosixTraceFile.h"

#include "panel/qt/RunPanel.h"
#include "platform/linux/ClosingSignals.h"

#include <iostream>
#include <unistd.h>

namespace veldrin::sim {

Simulator::Simulator(const SimOptions& options, ClockAndCharacterSet clockAndCharacterSet,
                     ClosingSignals& closingSignals)
    : options_(options), closingSignals_(closingSignals), module_(counter_, options.module),
      trace_(
          module_, options.vcdPath, OpenPosixTraceFile,
          [](const std::string& message) { std::cerr << message << std::endl; },
          // The run ends in order, through the panel's closing, once the
          // handler that is running has returned; Run then gives status 1.
          [this] {
              QMetaObject::invokeMethod(
                  &panel_, [this] { panel_.close(); }, Qt::QueuedConnection);
          }),
      changes_(module_), panel_(module_.Port(), counter_, std::move(clockAndCharacterSet)),
      moduleWindow_(module_, changes_, counter_), lines_(STDOUT_FILENO, "standard output"),
      diagnostics_(STDERR_FILENO, "standard error"),
      echo_(module_, changes_, lines_.Stream(), diagnostics_.Stream()),
      closer_({closingSignals.Descriptor(), [&closingSignals] { return closingSignals.Arrived(); },
               [&closingSignals] { closingSignals.Take(); }},
              panel_),
      displayLoss_("veldrin-sim", panel_) {
    moduleWindow_.ShowBesidePanelOnceShown(panel_);
    // The module window is the hardware's side of the same run: closing it
    // closes the panel, which parks the port and ends the program.
    QObject::connect(&moduleWindow_, &ModuleWindow::Closed, &panel_, [this] { panel_.close(); });
    // At the end of each operation, also one that changes nothing on the
    // display, its lines are printed and its part of the trace reaches the
    // file: clicks faster than the operations lose no lines, and a run ended
    // by a signal leaves every finished operation in the trace.
    QObject::connect(&panel_, &frmMain::OperationFinished, &changes_, [this] {
        changes_.OperationFinished();
        trace_.Flush();
    });
}

int Simulator::Run() {
    // The trace starts before the load, so it holds the whole initialisation;
    // a file that takes nothing (a full disk, /dev/full) shows before the
    // panel does.
    if (const auto refused = trace_.Start()) {
        std::cerr << *refused << std::endl;
        return 1;
    }
    const int status = RunPanel(panel_);
    trace_.Finish();
    // The echo's last lines reach a reader that catches up, unless a
    // closing signal ended the run: then nothing waits for the reader.
    for (NonBlockingOutput* output : {&lines_, &diagnostics_}) {
        if (closingSignals_.Arrived()) {
            output->Finish();
        } else {
            output->FinishWaiting(closingSignals_.Descriptor());
        }
    }
    return trace_.Failed() ? 1 : status;
}

} // namespace veldrin::sim
