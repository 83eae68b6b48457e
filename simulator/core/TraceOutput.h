#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veldrin::sim {

// A failure of the pin trace's file: the errno value that names it (ENOSPC,
// EFBIG, EPIPE, EIO, ...; a Windows error takes the nearest one), which picks
// the advice, and the platform's own words for it.
struct TraceFileError {
    int code = 0;
    std::string text;
};

// The file that a pin trace goes to, as the platform has opened it: taken
// for this run alone, emptied, written as it comes.
class TraceOutput {
public:
    virtual ~TraceOutput() = default;

    // Hands the bytes to the file and returns how many it took, at least
    // one; none, with `error` set, once it refuses them.
    [[nodiscard]] virtual std::size_t Write(std::string_view bytes, TraceFileError& error) = 0;
    // Cuts an ordinary file back to its first `length` bytes; a pipe or a
    // device keeps what it took.
    virtual void CutTo(std::uint64_t length) = 0;
};

// Why a path could not be taken for the trace.
struct TraceRefusal {
    enum class Cause {
        InUse,    // another program holds it (another veldrin-sim's trace)
        NoReader, // a FIFO that no program reads
        Error,    // the platform refused it for `error`'s reason
    };
    Cause cause = Cause::Error;
    TraceFileError error;
};

// The platform's opening of a path for the trace: the file, or why not.
struct TraceOpening {
    std::unique_ptr<TraceOutput> output;
    TraceRefusal refusal; // when there is no output
};
using TraceOpener = std::function<TraceOpening(const std::string& path)>;

} // namespace veldrin::sim
