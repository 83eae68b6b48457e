/*
 * Lets other programs drive an emulated module through their port calls while its window's message
 * loop runs. Each call enters at CarryOut, which greets a new program or puts the call on the
 * port, shows the echo any change and adds a line to the record if one is open. When the calls
 * pause, Report prints what the echo gathered; when a program stops calling, Summarise prints its
 * figures. Those figures live in program_ from Greet to Summarise, and the module's pin listener
 * points into them, so it is taken off before they are replaced or reset.
 */
#include "simulator/win32/ServingSimulator.h"

#include "simulator/core/RunSummary.h"
#include "simulator/win32/OutputFile.h"
#include "simulator/win32/Win32TraceFile.h"

#include "module/ModuleCore.h"
#include "platform/windows/FatalErrorBox.h"

#include <utility>

namespace veldrin::sim {

namespace {

// The echo is printed once the calls have paused this long (every display
// operation of a program waits far less than this between its writes), with
// every text the module showed since: each call is looked at as it comes.
constexpr unsigned QuietMs = 100;

std::int64_t Frequency(HighResolutionCounter& clock) {
    // Starts at zero, so a counter that sets nothing gives 0 and not an undefined number.
    std::int64_t frequency = 0;
    clock.QueryPerformanceFrequency(&frequency);
    return frequency;
}

// The power-on clock reads the tick of the module's power-on.
std::int64_t PowerOnTick(HighResolutionCounter& clock) {
    std::int64_t tick = 0;
    clock.QueryPerformanceCounter(&tick);
    return tick;
}

} // namespace

// Members are made in the order the class declares them. The server comes last, so all that its
// callbacks touch exists before it and is destroyed after it. The trace's closing callback names
// window_, which is made later, and reads it only when it runs.
ServingSimulator::ServingSimulator(const SimOptions& options, const StandardStreams& streams,
                                   std::optional<std::string> recordPath)
    : options_(options), streams_(streams), recordPath_(std::move(recordPath)),
      module_(clock_, options.module),
      trace_(
          module_, options.vcdPath, OpenWin32TraceFile,
          [this](const std::string& message) { streams_.WriteError(message + "\n"); },
          // Closing the window ends the run once the call being served has
          // been answered; Run then gives status 1.
          [this] { ::PostMessageW(window_.Handle(), WM_CLOSE, 0, 0); }),
      port_(module_, clock_), window_(module_, [this] { Report(); }, {true, QuietMs}),
      shared_(Frequency(clock_), PowerOnTick(clock_)),
      server_([this](const virtualport::PortCall& call) { return CarryOut(call); },
              [this](const std::string& program) { Summarise(program); }, shared_) {}

ServingSimulator::~ServingSimulator() {
    // program_ is destroyed before module_, which would otherwise still point at the pulses inside
    // it.
    module_.SetPinListener(nullptr);
}

int ServingSimulator::Run() {
    if (const auto refused = trace_.Start()) {
        Win32MessageBoxErrorReporter()(*refused, nullptr);
        return 1;
    }
    if (recordPath_ && !OpenOutputFile(record_, *recordPath_, "the call record", "--record")) {
        return 1;
    }
    window_.ShowBeside(nullptr);
    MSG message{};
    BOOL got = FALSE;
    // GetMessageW gives 0 for WM_QUIT and -1 for a failure; both end the loop, and `got` keeps
    // which it was for the exit status.
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Prints what came after the last pause, which the closing window may have cut short.
    Report();
    if (module_.Reports().Total() > 0) {
        streams_.WriteError(module_.Reports().Summary("veldrin-sim: "));
    }
    trace_.Finish();
    bool recorded = true;
    if (record_.is_open()) {
        // Closing writes out what is still buffered, so only after it does fail() cover the whole
        // record; an earlier failed write also shows there.
        record_.close();
        recorded = !record_.fail();
    }
    if (!recorded) {
        streams_.WriteError("veldrin-sim: the call record could not be written in full; the "
                            "disk may be full\n");
    }
    return got < 0 || !recorded || trace_.Failed() ? 1 : 0;
}

std::uint32_t ServingSimulator::CarryOut(const virtualport::PortCall& call) {
    switch (call.kind) {
    case virtualport::CallKind::Hello:
        Greet(call);
        if (record_.is_open()) {
            record_ << virtualport::LibraryName(call.library) << " loaded " << call.tick << '\n';
        }
        // The program's library carries its calls out on the module as it stands.
        shared_.Serve(call.value, module_.Core(), port_.LastTimeNs());
        return 0;
    case virtualport::CallKind::Write:
        // A write with no greeted program is still carried out, but counted for none.
        if (program_) {
            ++program_->writes;
        }
        port_.Write(call);
        Observe();
        Record(call, call.value);
        return 0;
    case virtualport::CallKind::Read: {
        const std::uint32_t value = port_.Read(call);
        Observe();
        Record(call, value);
        return value;
    }
    }
    // Reached only by a kind outside the three above, which is answered with 0.
    return 0;
}

void ServingSimulator::Observe() {
    // A call that left the change count alone has nothing new to show, so the echo is spared it.
    if (module_.Changes() != changesSeen_) {
        changesSeen_ = module_.Changes();
        echo_.Observe(module_);
    }
}

void ServingSimulator::Greet(const virtualport::PortCall& hello) {
    // Off first, because emplace destroys the previous program's pulses.
    module_.SetPinListener(nullptr);
    program_.emplace(
        ProgramFigures{hello.library, 0, module_.Reports(), EnablePulses(options_.module.wiring)});
    module_.SetPinListener(&program_->pulses);
}

void ServingSimulator::Summarise(const std::string& program) {
    // Without a greeted program there are no figures, so a second notice for the same run prints
    // nothing.
    if (!program_) {
        return;
    }
    // The reports of its last writes first, then the summary.
    Report();
    RunFigures figures;
    figures.program = program;
    figures.ending = std::string("stopped calling ") + virtualport::LibraryName(program_->library);
    figures.writes = program_->writes;
    figures.reports = module_.Reports().Since(program_->reportsBefore);
    figures.shortestPulseNs = program_->pulses.ShortestPulseNs();
    figures.shortestGapNs = program_->pulses.ShortestGapNs();
    figures.enableLeftHigh = program_->pulses.High();
    // The figures are already copied out; the listener goes before reset destroys the pulses it
    // points to.
    module_.SetPinListener(nullptr);
    program_.reset();
    streams_.WriteError(RunSummary(figures));
}

// For a write `value` is what the program sent, for a read what it was answered.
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
    trace_.Flush();
    if (record_.is_open()) {
        record_.flush();
    }
}

} // namespace veldrin::sim
