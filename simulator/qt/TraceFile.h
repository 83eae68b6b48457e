#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace veldrin::sim {

// The file that receives the pin trace, taken for this program alone. It is
// opened without waiting (a FIFO that no program reads is refused at once
// rather than left to block the start) and locked exclusively before a byte
// is written or the old content is cut, so a second veldrin-sim given the
// same path leaves the first one's trace whole. Writes go out at each Flush;
// when the file refuses some of them (a full disk, the file-size limit, a
// reader that went away), a regular file is cut back to its last whole line,
// and nothing more is written.
class TraceFile {
public:
    // The whole message, for a trace that cannot be had: why, and what to do.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws Unavailable.
    explicit TraceFile(const std::string& path);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    [[nodiscard]] std::ostream& Stream();
    // Sends what the stream holds to the file; false, with Error() set, once
    // the file has refused some of it.
    bool Flush();
    // The error number of the write that failed, 0 while none did.
    [[nodiscard]] int Error() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

// What to tell the user when the trace file refused a write with `error`:
// the failure and the remedy that fits it, for `path`.
[[nodiscard]] std::string TraceWriteFailureMessage(const std::string& path, int error);

} // namespace veldrin::sim
