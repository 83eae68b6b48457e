#pragma once

#include "simulator/core/EchoReport.h"
#include "simulator/core/EnablePulses.h"
#include "simulator/core/SimOptions.h"
#include "simulator/core/TraceSession.h"
#include "simulator/win32/GdiModuleWindow.h"
#include "virtualport/windows-server/PortServer.h"
#include "virtualport/windows-server/ServedPort.h"
#include "virtualport/windows-server/SharedCalls.h"

#include "module/EmulatedModule.h"
#include "platform/windows/StandardStreams.h"

#include <fstream>
#include <optional>
#include <string>

namespace veldrin::sim {

// veldrin-sim.exe --serve: the emulated module in its window, driven by
// whichever program calls Veldrin's emulated port libraries, one program at
// a time; the echo and the timing report as in the panel's own run, the echo
// with every text the module showed (each call is looked at as it comes);
// when a program's calls stop, the summary of its run as the Linux program
// form prints it, and at the end the reports counted by rule. Closing the
// module's window ends it.
class ServingSimulator {
public:
    // Throws std::runtime_error when the pipe or the window cannot be made.
    // With `recordPath`, every call is written there as it arrives.
    ServingSimulator(const SimOptions& options, const StandardStreams& streams,
                     std::optional<std::string> recordPath);
    ~ServingSimulator();

    ServingSimulator(const ServingSimulator&) = delete;
    ServingSimulator& operator=(const ServingSimulator&) = delete;

    // Returns the program's exit status: 1 when the trace or the record could
    // not be written; a trace cut short ends the run as closing the window
    // does.
    int Run();

private:
    std::uint32_t CarryOut(const virtualport::PortCall& call);
    // Shows the echo a text that the call just made.
    void Observe();
    // A program's first call: its figures start afresh.
    void Greet(const virtualport::PortCall& hello);
    // Its calls have stopped: the summary of its run.
    void Summarise(const std::string& program);
    void Report();
    // One line for each call, in the stand-in libraries' record format.
    void Record(const virtualport::PortCall& call, std::uint32_t value);

    SimOptions options_;
    const StandardStreams& streams_;
    std::optional<std::string> recordPath_;
    virtualport::PowerOnClock clock_;
    std::ofstream record_;
    module::EmulatedModule module_;
    TraceSession trace_;
    virtualport::ServedPort port_;
    EchoReport echo_;
    std::uint64_t changesSeen_ = 0;
    // The served program's figures since its first call.
    struct ProgramFigures {
        virtualport::Library library = virtualport::Library::Io;
        std::int64_t writes = 0;
        module::TimingReports reportsBefore; // the module's at its first call
        EnablePulses pulses;
    };
    std::optional<ProgramFigures> program_;
    GdiModuleWindow window_;
    virtualport::SharedCalls shared_;
    virtualport::PortServer server_;
};

} // namespace veldrin::sim
