#include "simulator/qt/Simulator.h"

#include "simulator/core/GtkWaveSaveFile.h"

#include "panel/qt/RunPanel.h"
#include "platform/linux/ClosingSignals.h"

#include <iostream>
#include <unistd.h>

namespace veldrin::sim {

Simulator::Simulator(const SimOptions& options, ClockAndCharacterSet clockAndCharacterSet,
                     ClosingSignals& closingSignals)
    : options_(options), module_(counter_, options.module), changes_(module_),
      panel_(module_.Port(), counter_, std::move(clockAndCharacterSet)),
      moduleWindow_(module_, changes_), lines_(STDOUT_FILENO),
      echo_(module_, changes_, lines_.Stream(), std::cerr),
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
        FlushTrace();
    });
}

int Simulator::Run() {
    if (options_.vcdPath) {
        // The trace starts before the load, so it holds the whole initialisation.
        try {
            trace_.emplace(*options_.vcdPath);
        } catch (const TraceFile::Unavailable& unavailable) {
            std::cerr << unavailable.what() << std::endl;
            return 1;
        }
        module_.StartTrace(trace_->Stream());
        // A file that takes nothing (a full disk, /dev/full) shows before the
        // panel does.
        if (!FlushTrace()) {
            return 1;
        }
    }
    const int status = RunPanel(panel_);
    if (trace_) {
        module_.StopTrace();
        if (FlushTrace()) {
            WriteGtkWaveSaveFile(*options_.vcdPath);
        }
    }
    return traceFailed_ ? 1 : status;
}

bool Simulator::FlushTrace() {
    if (!trace_ || traceFailed_) {
        return !traceFailed_;
    }
    if (trace_->Flush()) {
        return true;
    }
    traceFailed_ = true;
    std::cerr << TraceWriteFailureMessage(*options_.vcdPath, trace_->Error()) << std::endl;
    // The run ends in order, through the panel's closing, once the handler
    // that is running has returned; Run then gives status 1.
    QMetaObject::invokeMethod(
        &panel_, [this] { panel_.close(); }, Qt::QueuedConnection);
    return false;
}

} // namespace veldrin::sim
