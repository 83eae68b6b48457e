#include "simulator/qt/NonBlockingOutput.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

NonBlockingOutput::NonBlockingOutput(int descriptor, std::string name, QObject* parent)
    : QObject(parent), descriptor_(descriptor), name_(std::move(name)),
      buffer_(std::make_unique<Buffer>(*this)), stream_(buffer_.get()) {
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
    Finish();
    if (ownDescriptor_) {
        ::close(descriptor_);
    }
}

void NonBlockingOutput::Finish() {
    stream_.flush();
    Send();
}

void NonBlockingOutput::FinishWaiting(int stop) {
    stream_.flush();
    Send();
    while (!closed_ && !pending_.empty()) {
        std::array<pollfd, 2> ready{{{descriptor_, POLLOUT, 0}, {stop, POLLIN, 0}}};
        if (::poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (ready[1].revents != 0) {
            return; // told to end: the reader is not waited for
        }
        Send();
    }
}

void NonBlockingOutput::Append(std::string_view text) {
    if (closed_) {
        return;
    }
    // What the reader has taken since makes room first.
    Send();
    if (text.empty()) {
        return;
    }
    if (pending_.size() + text.size() > Bound) {
        droppedLines_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        newestDropped_.assign(text);
        return;
    }
    if (droppedLines_ > 0) {
        // Newer text than the dropped: the note alone, then this.
        newestDropped_.clear();
        CatchUp();
    }
    pending_.append(text);
    Send();
}

void NonBlockingOutput::CatchUp() {
    const auto shown =
        static_cast<std::size_t>(std::count(newestDropped_.begin(), newestDropped_.end(), '\n'));
    const std::size_t dropped = droppedLines_ - shown;
    std::string note;
    if (dropped > 0) {
        note = "veldrin-sim: " + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") +
               " dropped here: " + name_ + " was not read in time\n";
    }
    if (pending_.size() + note.size() + newestDropped_.size() > Bound) {
        return;
    }
    pending_ += note;
    pending_ += newestDropped_;
    newestDropped_.clear();
    droppedLines_ = 0;
}

void NonBlockingOutput::Send() {
    for (;;) {
        if (pending_.empty() && droppedLines_ > 0) {
            CatchUp();
        }
        if (closed_ || pending_.empty()) {
            break;
        }
        // Whole lines in each write, and no more than a pipe takes at once
        // (PIPE_BUF): a pipe with less room then takes none of it, where a
        // longer write would end in the middle of a line.
        std::size_t size = pending_.size();
        if (size > PIPE_BUF) {
            const std::size_t lineEnd = pending_.rfind('\n', PIPE_BUF - 1);
            size = lineEnd != std::string::npos
                       ? lineEnd + 1
                       : std::min(pending_.find('\n'), pending_.size() - 1) + 1;
        }
        const ssize_t sent =
            socket_ ? ::send(descriptor_, pending_.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                    : ::write(descriptor_, pending_.data(), size);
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
        writable_->setEnabled(!closed_ && !pending_.empty());
    }
}

} // namespace veldrin::sim
