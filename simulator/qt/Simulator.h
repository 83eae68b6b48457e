#pragma once

#include "simulator/core/SimOptions.h"
#include "simulator/core/TraceSession.h"
#include "simulator/qt/ModuleChanges.h"
#include "simulator/qt/ModuleWindow.h"
#include "simulator/qt/NonBlockingOutput.h"
#include "simulator/qt/VisibleTextEcho.h"

#include "module/EmulatedModule.h"
#include "panel/qt/DisplayLossWatch.h"
#include "panel/qt/SignalCloser.h"
#include "panel/qt/frmMain.h"
#include "platform/linux/MonotonicCounter.h"

namespace veldrin {
class ClosingSignals;
}

namespace veldrin::sim {

// The whole simulator: the panel's window with its driver on the emulated
// module's port, the module's own window beside it, and the text echo, all on
// the system's monotonic counter. The members are declared in the order they
// depend on each other, so each outlives what uses it.
class Simulator {
public:
    // The closing signals are taken by the program from its start; the
    // simulator closes the panel when one comes.
    Simulator(const SimOptions& options, ClockAndCharacterSet clockAndCharacterSet,
              ClosingSignals& closingSignals);

    // Opens the trace if one was asked for, then loads and runs the panel;
    // returns the program's exit status: 1 also when the trace could not be
    // written in full, which ends the run as closing the panel does.
    int Run();

private:
    SimOptions options_;
    ClosingSignals& closingSignals_;
    MonotonicCounter counter_;
    module::EmulatedModule module_;
    TraceSession trace_;
    ModuleChanges changes_;
    frmMain panel_;
    ModuleWindow moduleWindow_;
    NonBlockingOutput lines_;
    // The timing reports, which never hold the window up either.
    NonBlockingOutput diagnostics_;
    VisibleTextEcho echo_;
    SignalCloser closer_;
    DisplayLossWatch displayLoss_;
};

} // namespace veldrin::sim
