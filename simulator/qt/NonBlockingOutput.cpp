#include "simulator/qt/NonBlockingOutput.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrin::sim {

class NonBlockingOutput::Buffer final : public std::streambuf {
public:
    explicit Buffer(NonBlockingOutput& output) : output_(output) {}

protected:
    int_type overflow(int_type character) override {
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            text_.push_back(traits_type::to_char_type(character));
        }
        return traits_type::not_eof(character);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        text_.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override {
        output_.Append(text_);
        text_.clear();
        return 0;
    }

private:
    NonBlockingOutput& output_;
    std::string text_;
};

NonBlockingOutput::NonBlockingOutput(int descriptor, QObject* parent)
    : QObject(parent), descriptor_(descriptor), buffer_(std::make_unique<Buffer>(*this)),
      stream_(buffer_.get()) {
    struct stat status {};
    const bool known = ::fstat(descriptor, &status) == 0;
    // A regular file or a disk takes every write at once.
    if (known && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
        return;
    }
    socket_ = known && S_ISSOCK(status.st_mode);
    if (!socket_) {
        // A description of its own for the pipe or terminal, so that
        // O_NONBLOCK does not reach the shell or the reader that share the
        // inherited one.
        const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
        const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            descriptor_ = own;
            ownDescriptor_ = true;
        }
        // Else a pipe whose reader has gone: its writes fail at once.
    }
    writable_ = new QSocketNotifier(descriptor_, QSocketNotifier::Write, this);
    writable_->setEnabled(false);
    connect(writable_, &QSocketNotifier::activated, this, &NonBlockingOutput::Send);
}

NonBlockingOutput::~NonBlockingOutput() {
    stream_.flush();
    if (droppedLines_ > 0 && !closed_) {
        Append({});
    }
    if (ownDescriptor_) {
        ::close(descriptor_);
    }
}

void NonBlockingOutput::Append(std::string_view text) {
    if (closed_) {
        return;
    }
    // What the reader has taken since makes room first.
    Send();
    if (pending_.size() + text.size() > Bound) {
        droppedLines_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    } else {
        if (droppedLines_ > 0) {
            pending_ += "veldrin-sim: " + std::to_string(droppedLines_) +
                        " lines dropped here: standard output was not read in time\n";
            droppedLines_ = 0;
        }
        pending_.append(text);
    }
    Send();
}

void NonBlockingOutput::Send() {
    while (!pending_.empty()) {
        const ssize_t sent = socket_ ? ::send(descriptor_, pending_.data(), pending_.size(),
                                              MSG_DONTWAIT | MSG_NOSIGNAL)
                                     : ::write(descriptor_, pending_.data(), pending_.size());
        if (sent > 0) {
            pending_.erase(0, static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // The reader has gone (EPIPE), or the descriptor takes nothing.
            closed_ = true;
            pending_.clear();
        }
    }
    if (writable_ != nullptr) {
        writable_->setEnabled(!pending_.empty());
    }
}

} // namespace veldrin::sim
