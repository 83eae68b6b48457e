/*
 * Collects trace text in memory and writes it to a descriptor in large pieces, keeping track of
 * where the last whole line ended. The constructor opens, locks and empties the file, then hands
 * the descriptor to a Buffer that the public stream writes through. Text goes out at a Flush, when
 * 64 KiB are pending, or at destruction. The first failed write is remembered for good, and Flush
 * and Error report it from the Buffer, not from the stream's state.
 */
#include "simulator/qt/TraceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrin::sim {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// A stream's worth of trace lines before they go out in the middle of an
// operation rather than at its end.
constexpr std::size_t FlushAt = 64 * 1024;

} // namespace

// Owns the descriptor. It sets up no put area, so every character arrives through overflow or
// xsputn and pending_ is the only store.
class TraceFile::Buffer final : public std::streambuf {
public:
    explicit Buffer(int descriptor, bool regular) : descriptor_(descriptor), regular_(regular) {}
    ~Buffer() override {
        sync();
        ::close(descriptor_);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    [[nodiscard]] int Error() const { return error_; }

protected:
    int_type overflow(int_type character) override {
        // An eof argument carries no character to store; any value other than eof reports success.
        if (traits_type::eq_int_type(character, traits_type::eof())) {
            return traits_type::not_eof(character);
        }
        pending_.push_back(traits_type::to_char_type(character));
        return Spill() ? character : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return Spill() ? count : 0;
    }

    int sync() override {
        // The error is sticky: later text is dropped, so nothing lands after the cut.
        if (error_ != 0) {
            pending_.clear();
            return -1;
        }
        std::string_view rest = pending_;
        while (!rest.empty()) {
            const ssize_t sent = ::write(descriptor_, rest.data(), rest.size());
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            // A write that takes nothing sets no errno, so it counts as EIO; otherwise this loop
            // could spin forever.
            if (sent <= 0) {
                Fail(sent < 0 ? errno : EIO);
                return -1;
            }
            // Only the bytes the file took count. With written_ at 100 and "ab\ncd" accepted, the
            // newline is at index 2, so lineEnd_ becomes 103 and written_ then 105; a failure now
            // cuts the file to 103. lineEnd_ is computed first because the index counts from the
            // old written_.
            const std::string_view part = rest.substr(0, static_cast<std::size_t>(sent));
            const auto lastNewline = part.rfind('\n');
            if (lastNewline != std::string_view::npos) {
                lineEnd_ = written_ + static_cast<off_t>(lastNewline) + 1;
            }
            written_ += sent;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
        pending_.clear();
        return 0;
    }

private:
    // True while the text may wait: 65535 bytes stay pending, 65536 are written at once.
    bool Spill() { return pending_.size() < FlushAt || sync() == 0; }

    void Fail(int error) {
        error_ = error;
        pending_.clear();
        // A reader of the file finds whole lines only: a VCD reader takes a
        // cut line for a fault of the whole trace.
        if (regular_ && lineEnd_ < written_) {
            static_cast<void>(::ftruncate(descriptor_, lineEnd_));
        }
    }

    int descriptor_;
    bool regular_;
    std::string pending_;
    off_t written_ = 0;
    off_t lineEnd_ = 0;
    int error_ = 0;
};

TraceFile::TraceFile(const std::string& path) : stream_(nullptr) {
    // Without O_TRUNC: the content goes only once the lock is ours.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        if (error == ENXIO) {
            throw Unavailable("veldrin-sim: cannot write the pin trace to " + Quoted(path) +
                              ": it is a FIFO that no program reads; start its reader first, "
                              "then veldrin-sim");
        }
        throw Unavailable("veldrin-sim: cannot write the pin trace to " + Quoted(path) + ": " +
                          std::strerror(error) +
                          "; give --vcd a file in a directory you can write to");
    }
    // No Buffer owns the descriptor yet, so it is closed here before the throw. Only a lock held
    // elsewhere refuses the file.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(descriptor);
        throw Unavailable("veldrin-sim: the pin trace " + Quoted(path) +
                          " is in use by another program (another veldrin-sim writing its "
                          "trace there?); give --vcd a file of its own");
    }
    struct stat status {};
    // A FIFO or device has no length to cut, so both truncations are kept to regular files.
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        static_cast<void>(::ftruncate(descriptor, 0));
    }
    // Opened without waiting; written as any file is.
    const int flags = ::fcntl(descriptor, F_GETFL);
    // With O_NONBLOCK left on, a full pipe would fail with EAGAIN, which sync takes for a lasting
    // error.
    static_cast<void>(::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK));
    buffer_ = std::make_unique<Buffer>(descriptor, regular);
    // Setting the buffer also clears the bad state the stream had from its null one.
    stream_.rdbuf(buffer_.get());
}

TraceFile::~TraceFile() {
    // Detached before buffer_ is destroyed, which writes what is pending and closes the file.
    stream_.rdbuf(nullptr);
}

std::ostream& TraceFile::Stream() {
    return stream_;
}

bool TraceFile::Flush() {
    stream_.flush();
    return buffer_->Error() == 0;
}

int TraceFile::Error() const {
    return buffer_->Error();
}

std::string TraceWriteFailureMessage(const std::string& path, int error) {
    std::string advice;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        advice = "give --vcd a file on a disk with room";
        break;
    case EFBIG:
        advice = "the trace reached the largest file this program may write (ulimit -f): raise "
                 "that limit, or make a shorter run";
        break;
    case EPIPE:
        advice = "the program that read the trace went away: keep it running until the panel "
                 "closes";
        break;
    case EIO:
        advice = "the device reported an I/O error: check it (dmesg), or give --vcd a file on "
                 "another disk";
        break;
    default:
        advice = "give --vcd a file that can be written to the end";
        break;
    }
    return "veldrin-sim: cannot write the pin trace to " + Quoted(path) + ": " +
           std::strerror(error) + "; the program ends rather than leave the trace cut short; " +
           advice;
}

} // namespace veldrin::sim
