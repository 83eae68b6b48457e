#pragma once

#include "simulator/core/EchoReport.h"
#include "simulator/core/SimOptions.h"
#include "simulator/core/TraceSession.h"
#include "simulator/win32/GdiModuleWindow.h"

#include "module/EmulatedModule.h"
#include "panel/win32/frmMain.h"
#include "platform/windows/PerformanceCounter.h"
#include "platform/windows/StandardStreams.h"

namespace veldrin::sim {

// veldrin-sim.exe's run: the Win32 panel with its driver on the emulated
// module's port, the module's GDI window beside it, and the text echo, all
// on the performance counter. The members are declared in the order they
// depend on each other, so each outlives what uses it.
class Win32Simulator {
public:
    // Throws std::runtime_error when Windows cannot make a window. The clock
    // and the character set are the platform's, handed on to the panel.
    Win32Simulator(const SimOptions& options, const StandardStreams& streams,
                   ClockAndCharacterSet clockAndCharacterSet);

    // Opens the trace if one was asked for, then loads and runs the panel;
    // returns the program's exit status: 1 also when the trace could not be
    // written in full, which ends the run as closing the panel does.
    int Run();

private:
    // After each display operation: its lines, its diagnostics, its trace.
    void OperationDone();

    SimOptions options_;
    const StandardStreams& streams_;
    PerformanceCounter counter_;
    module::EmulatedModule module_;
    TraceSession trace_;
    EchoReport echo_;
    GdiModuleWindow moduleWindow_;
    frmMain panel_;
};

} // namespace veldrin::sim
