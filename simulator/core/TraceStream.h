#pragma once

#include "simulator/core/TraceOutput.h"

#include <memory>
#include <optional>
#include <ostream>

namespace veldrin::sim {

// The stream that the module's pin trace is written into, onto the trace's
// file. What it takes waits in memory and goes out at each Flush, or once a
// good deal has gathered in the middle of an operation. When the file
// refuses some of it (a full disk, the file-size limit, a reader that went
// away), an ordinary file is cut back to its last whole line, which is all a
// VCD reader can take, and nothing more is written.
class TraceStream {
public:
    explicit TraceStream(std::unique_ptr<TraceOutput> output);
    ~TraceStream();
    TraceStream(const TraceStream&) = delete;
    TraceStream& operator=(const TraceStream&) = delete;

    [[nodiscard]] std::ostream& Stream() { return stream_; }
    // Sends what the stream holds to the file; false once the file has
    // refused some of it.
    bool Flush();
    // The file's refusal, once there was one.
    [[nodiscard]] const std::optional<TraceFileError>& Error() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

} // namespace veldrin::sim
