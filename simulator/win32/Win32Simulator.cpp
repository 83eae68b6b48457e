#include "simulator/win32/Win32Simulator.h"

#include "simulator/win32/OutputFile.h"

#include "panel/win32/RunPanel.h"

#include <string>
#include <utility>

namespace veldrin::sim {

Win32Simulator::Win32Simulator(const SimOptions& options, const StandardStreams& streams,
                               ClockAndCharacterSet clockAndCharacterSet)
    : options_(options), streams_(streams), module_(counter_, options.module),
      moduleWindow_(module_, [this] { OperationDone(); }, {}),
      panel_(module_.Port(), counter_, std::move(clockAndCharacterSet),
             Win32MessageBoxErrorReporter()) {}

int Win32Simulator::Run() {
    if (options_.vcdPath) {
        // The trace starts before the load, so it holds the whole initialisation.
        if (!OpenOutputFile(trace_, *options_.vcdPath, "the pin trace", "--vcd")) {
            return 1;
        }
        module_.StartTrace(trace_);
    }
    moduleWindow_.ShowBesideOnceRunning(panel_.Handle());
    const int status = RunPanel(panel_);
    if (options_.vcdPath) {
        module_.StopTrace();
        trace_.close();
        if (trace_.fail() && !traceFailed_) {
            ReportTraceFailure();
        }
    }
    return traceFailed_ ? 1 : status;
}

void Win32Simulator::OperationDone() {
    const EchoReport::Text text = echo_.Next(module_);
    streams_.WriteOutput(text.lines);
    streams_.WriteError(text.diagnostics);
    FlushTrace();
}

bool Win32Simulator::FlushTrace() {
    if (!trace_.is_open() || traceFailed_) {
        return !traceFailed_;
    }
    trace_.flush();
    if (trace_) {
        return true;
    }
    ReportTraceFailure();
    // The run ends in order, through the panel's closing, once the handler
    // that is running has returned; Run then gives status 1.
    ::PostMessageW(panel_.Handle(), WM_CLOSE, 0, 0);
    return false;
}

void Win32Simulator::ReportTraceFailure() {
    traceFailed_ = true;
    streams_.WriteError("veldrin-sim: cannot write the pin trace to '" + *options_.vcdPath +
                        "'; the disk may be full\n");
}

} // namespace veldrin::sim
