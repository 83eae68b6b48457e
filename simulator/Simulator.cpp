#include "simulator/Simulator.h"

#include "panel/RunPanel.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace veldrin::sim {

Simulator::Simulator(const SimOptions& options, ClosingSignals& closingSignals)
    : options_(options), module_(counter_, options.module), changes_(module_),
      panel_(module_.Port(), counter_), moduleWindow_(module_, changes_),
      echo_(module_, changes_, std::cout, std::cerr), closer_(closingSignals, panel_),
      displayLoss_("veldrin-sim", panel_) {
    moduleWindow_.ShowBesidePanelOnceShown(panel_);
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
        trace_.open(*options_.vcdPath, std::ios::out | std::ios::trunc);
        if (!trace_) {
            std::cerr << "veldrin-sim: cannot write the pin trace to '" << *options_.vcdPath
                      << "': " << std::strerror(errno)
                      << "; give --vcd a file in a directory you can write to\n";
            return 1;
        }
        module_.StartTrace(trace_);
        // A file that takes nothing (a full disk, /dev/full) shows before the
        // panel does.
        if (!FlushTrace()) {
            return 1;
        }
    }
    const int status = RunPanel(panel_);
    if (options_.vcdPath) {
        module_.StopTrace();
        errno = 0;
        trace_.close();
        if (trace_.fail() && !traceFailed_) {
            ReportTraceFailure(errno);
        }
    }
    return traceFailed_ ? 1 : status;
}

bool Simulator::FlushTrace() {
    if (!trace_.is_open() || traceFailed_) {
        return !traceFailed_;
    }
    errno = 0;
    trace_.flush();
    if (trace_) {
        return true;
    }
    ReportTraceFailure(errno);
    // The run ends in order, through the panel's closing, once the handler
    // that is running has returned; Run then gives status 1.
    QMetaObject::invokeMethod(
        &panel_, [this] { panel_.close(); }, Qt::QueuedConnection);
    return false;
}

void Simulator::ReportTraceFailure(int error) {
    traceFailed_ = true;
    std::cerr << "veldrin-sim: cannot write the pin trace to '" << *options_.vcdPath << "'";
    if (error != 0) {
        std::cerr << ": " << std::strerror(error);
    }
    std::cerr << "; the program ends rather than leave the trace cut short; give --vcd a file "
                 "on a disk with room"
              << std::endl;
}

} // namespace veldrin::sim
