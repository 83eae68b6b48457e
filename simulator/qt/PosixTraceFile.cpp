/*
 * Opens the trace's target, takes an exclusive lock on it, and hands back an object that writes
 * through the one descriptor it owns until destruction. A refusal carries a cause and the system's
 * error in place of the object.
 */
#include "simulator/qt/PosixTraceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrin::sim {

namespace {

TraceFileError ErrorOf(int code) {
    return {code, std::strerror(code)};
}

class PosixTraceFile final : public TraceOutput {
public:
    PosixTraceFile(int descriptor, bool regular) : descriptor_(descriptor), regular_(regular) {}
    // The flock belongs to this open file, so closing it also gives the lock up.
    ~PosixTraceFile() override { ::close(descriptor_); }
    PosixTraceFile(const PosixTraceFile&) = delete;
    PosixTraceFile& operator=(const PosixTraceFile&) = delete;

    // May take only the first part of `bytes`; the caller passes the rest again. Empty `bytes`
    // would come back as EIO, since a write of 0 sets no errno.
    std::size_t Write(std::string_view bytes, TraceFileError& error) override {
        for (;;) {
            const ssize_t sent = ::write(descriptor_, bytes.data(), bytes.size());
            if (sent > 0) {
                return static_cast<std::size_t>(sent);
            }
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            error = ErrorOf(sent < 0 ? errno : EIO);
            return 0;
        }
    }

    void CutTo(std::uint64_t length) override {
        // The file position stays: after 150 bytes and CutTo(100), the next write lands at 150 and
        // bytes 100 to 149 read as zeros.
        if (regular_) {
            static_cast<void>(::ftruncate(descriptor_, static_cast<off_t>(length)));
        }
    }

private:
    int descriptor_;
    bool regular_;
};

} // namespace

TraceOpening OpenPosixTraceFile(const std::string& path) {
    // Without O_TRUNC: the content goes only once the lock is ours.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
        const int error = errno;
        return {nullptr,
                {error == ENXIO ? TraceRefusal::Cause::NoReader : TraceRefusal::Cause::Error,
                 ErrorOf(error)}};
    }
    // Only a lock held elsewhere refuses; after another flock failure the opening goes on
    // unlocked.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(descriptor);
        return {nullptr, {TraceRefusal::Cause::InUse, ErrorOf(EWOULDBLOCK)}};
    }
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        static_cast<void>(::ftruncate(descriptor, 0));
    }
    // Opened without waiting; written as any file is.
    const int flags = ::fcntl(descriptor, F_GETFL);
    // With O_NONBLOCK left on, a full FIFO would give EAGAIN, which Write reports as an error
    // instead of waiting.
    static_cast<void>(::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK));
    return {std::make_unique<PosixTraceFile>(descriptor, regular), {}};
}

} // namespace veldrin::sim
