#pragma once

#include "simulator/core/TraceOutput.h"
#include "simulator/core/TraceStream.h"

#include <functional>
#include <optional>
#include <string>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The pin trace of one run of the module, where --vcd asked for one: the
// file taken for the run alone before the run starts, the module's trace
// written into it from then on, each part sent to the file at Flush (after
// each display operation, or each batch of a program's calls), and when the
// run ends the GTKWave save file beside it. The first write that the file
// refuses is told with its remedy and ends the run, which then ends with
// status 1. The same for every simulator: the platform's part is only how a
// path is opened. Without a path it does nothing.
class TraceSession {
public:
    using Tell = std::function<void(const std::string& message)>;

    // `open` takes the path for the trace; `tell` shows a message (standard
    // error); `endRun` ends the run as a close does, once the handler that
    // is running has returned.
    TraceSession(module::EmulatedModule& module, std::optional<std::string> path, TraceOpener open,
                 Tell tell, std::function<void()> endRun);
    // Stops the module's trace, whose stream goes with this.
    ~TraceSession();
    TraceSession(const TraceSession&) = delete;
    TraceSession& operator=(const TraceSession&) = delete;

    // Takes the file and writes the trace's header into it, before the run
    // starts. Where it cannot (the path is refused, or the file takes
    // nothing: a full disk, /dev/full) it returns the message to show, and
    // the run should not start.
    [[nodiscard]] std::optional<std::string> Start();
    // Sends what the trace holds to the file.
    void Flush();
    // At the run's end: stops the trace, sends the rest and writes the
    // GTKWave save file beside a whole trace.
    void Finish();

    // The file refused a write: the run ends with status 1.
    [[nodiscard]] bool Failed() const { return failed_; }

private:
    // Sends what the trace holds; false, and the message told, when the
    // file refused some of it for the first time.
    bool Send();
    void StopTrace();

    module::EmulatedModule& module_;
    std::optional<std::string> path_;
    TraceOpener open_;
    Tell tell_;
    std::function<void()> endRun_;
    std::optional<TraceStream> stream_;
    bool tracing_ = false;
    bool failed_ = false;
};

} // namespace veldrin::sim
