#include "simulator/win32/Win32Simulator.h"

#include "simulator/win32/Win32TraceFile.h"

#include "panel/win32/RunPanel.h"
#include "platform/windows/FatalErrorBox.h"

#include <string>
#include <utility>

namespace veldrin::sim {

Win32Simulator::Win32Simulator(const SimOptions& options, const StandardStreams& streams,
                               ClockAndCharacterSet clockAndCharacterSet)
    : options_(options), streams_(streams), module_(counter_, options.module),
      trace_(
          module_, options.vcdPath, OpenWin32TraceFile,
          [this](const std::string& message) { streams_.WriteError(message + "\n"); },
          // The run ends in order, through the panel's closing, once the
          // handler that is running has returned; Run then gives status 1.
          [this] { ::PostMessageW(panel_.Handle(), WM_CLOSE, 0, 0); }),
      moduleWindow_(module_, [this] { OperationDone(); }, {}),
      panel_(module_.Port(), counter_, std::move(clockAndCharacterSet),
             Win32MessageBoxErrorReporter()) {}

int Win32Simulator::Run() {
    // The trace starts before the load, so it holds the whole initialisation.
    if (const auto refused = trace_.Start()) {
        Win32MessageBoxErrorReporter()(*refused, nullptr);
        return 1;
    }
    moduleWindow_.ShowBesideOnceRunning(panel_.Handle());
    const int status = RunPanel(panel_);
    trace_.Finish();
    return trace_.Failed() ? 1 : status;
}

void Win32Simulator::OperationDone() {
    const EchoReport::Text text = echo_.Next(module_);
    streams_.WriteOutput(text.lines);
    streams_.WriteError(text.diagnostics);
    trace_.Flush();
}

} // namespace veldrin::sim
