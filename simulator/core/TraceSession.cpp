/*
 * Carries one trace from opening to end. Start opens the path and points the module at the stream;
 * Flush and Finish then pass what has gathered through Send. Start returns its failure as a
 * message, while Send tells a later one itself. Both latch it in failed_, so it is reported once.
 * Without a path stream_ stays empty and the other calls do nothing.
 */
#include "simulator/core/TraceSession.h"

#include "simulator/core/GtkWaveSaveFile.h"
#include "simulator/core/TraceMessages.h"

#include "module/EmulatedModule.h"

#include <utility>

namespace veldrin::sim {

TraceSession::TraceSession(module::EmulatedModule& module, std::optional<std::string> path,
                           TraceOpener open, Tell tell, std::function<void()> endRun)
    : module_(module), path_(std::move(path)), open_(std::move(open)), tell_(std::move(tell)),
      endRun_(std::move(endRun)) {}

TraceSession::~TraceSession() {
    StopTrace();
}

std::optional<std::string> TraceSession::Start() {
    if (!path_) {
        return std::nullopt;
    }
    TraceOpening opening = open_(*path_);
    if (!opening.output) {
        return TraceRefusalMessage(*path_, opening.refusal);
    }
    stream_.emplace(std::move(opening.output));
    module_.StartTrace(stream_->Stream());
    tracing_ = true;
    // A file that takes nothing shows before the run starts.
    if (!stream_->Flush()) {
        failed_ = true;
        return TraceWriteFailureMessage(*path_, *stream_->Error());
    }
    return std::nullopt;
}

void TraceSession::Flush() {
    if (!Send()) {
        endRun_();
    }
}

void TraceSession::Finish() {
    if (!stream_) {
        return;
    }
    StopTrace();
    // Send also returns true after an earlier failure, so failed_ is asked too: a trace cut short
    // gets no save file.
    if (Send() && !failed_) {
        if (const auto refused = WriteGtkWaveSaveFile(*path_)) {
            tell_(*refused);
        }
    }
}

bool TraceSession::Send() {
    if (!stream_ || failed_ || stream_->Flush()) {
        return true;
    }
    failed_ = true;
    tell_(TraceWriteFailureMessage(*path_, *stream_->Error()));
    return false;
}

void TraceSession::StopTrace() {
    if (tracing_) {
        module_.StopTrace();
        tracing_ = false;
    }
}

} // namespace veldrin::sim
