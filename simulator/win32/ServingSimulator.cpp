#include "simulator/win32/ServingSimulator.h"

#include "simulator/win32/OutputFile.h"

#include <utility>

namespace veldrin::sim {

namespace {

// The echo comes once the calls have paused this long: every display
// operation of a program waits far less than this between its writes.
constexpr unsigned QuietMs = 100;

} // namespace

ServingSimulator::ServingSimulator(const SimOptions& options, const StandardStreams& streams,
                                   std::optional<std::string> recordPath)
    : options_(options), streams_(streams), recordPath_(std::move(recordPath)),
      module_(clock_, options.module), port_(module_, clock_),
      window_(module_, [this] { Report(); }, {true, QuietMs}),
      server_([this](const virtualport::PortCall& call) { return CarryOut(call); }) {}

int ServingSimulator::Run() {
    if (options_.vcdPath) {
        if (!OpenOutputFile(trace_, *options_.vcdPath, "the pin trace", "--vcd")) {
            return 1;
        }
        module_.StartTrace(trace_);
    }
    if (recordPath_ && !OpenOutputFile(record_, *recordPath_, "the call record", "--record")) {
        return 1;
    }
    window_.ShowBeside(nullptr);
    MSG message{};
    BOOL got = FALSE;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    Report();
    bool written = true;
    for (std::ofstream* file : {&trace_, &record_}) {
        if (file->is_open()) {
            file->close();
            written = written && !file->fail();
        }
    }
    if (!written) {
        streams_.WriteError("veldrin-sim: the trace or the call record could not be written in "
                            "full; the disk may be full\n");
    }
    return got < 0 || !written ? 1 : 0;
}

std::uint32_t ServingSimulator::CarryOut(const virtualport::PortCall& call) {
    switch (call.kind) {
    case virtualport::CallKind::Hello:
        if (record_.is_open()) {
            record_ << virtualport::LibraryName(call.library) << " loaded " << call.tick << '\n';
        }
        return 0;
    case virtualport::CallKind::Write:
        port_.Write(call);
        Record(call, call.value);
        return 0;
    case virtualport::CallKind::Read: {
        const std::uint32_t value = port_.Read(call);
        Record(call, value);
        return value;
    }
    }
    return 0;
}

void ServingSimulator::Record(const virtualport::PortCall& call, std::uint32_t value) {
    if (record_.is_open()) {
        record_ << virtualport::LibraryName(call.library) << ' '
                << virtualport::RoutineName(call.routine) << ' ' << call.port << ' ' << value << ' '
                << call.tick << '\n';
    }
}

void ServingSimulator::Report() {
    const EchoReport::Text text = echo_.Next(module_);
    streams_.WriteOutput(text.lines);
    streams_.WriteError(text.diagnostics + port_.TakeStrayWrites());
    for (std::ofstream* file : {&trace_, &record_}) {
        if (file->is_open()) {
            file->flush();
        }
    }
}

} // namespace veldrin::sim
