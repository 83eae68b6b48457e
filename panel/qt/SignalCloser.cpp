#include "panel/qt/SignalCloser.h"

#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace veldrin {

namespace {

// The one value a signal handler may reach: the socket it writes to, -1 while
// no closer exists. A handler gets no argument to carry it in, so it lives
// here, in the process as the signal dispositions do.
std::atomic<int> signalSocket{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void OnSignal(int signal) {
    const int savedErrno = errno;
    const int socket = signalSocket.load();
    if (socket >= 0) {
        const char number = static_cast<char>(signal);
        // Non-blocking: with the socket's buffer full, a close is pending already.
        static_cast<void>(::write(socket, &number, 1));
    }
    errno = savedErrno;
}

} // namespace

SignalCloser::SignalCloser(QWidget& window, QObject* parent) : QObject(parent), window_(window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_.data()) !=
        0) {
        throw std::system_error(errno, std::generic_category(),
                                "Cannot make the socket pair that brings signals to the panel");
    }
    int expected = -1;
    if (!signalSocket.compare_exchange_strong(expected, sockets_[0])) {
        ::close(sockets_[0]);
        ::close(sockets_[1]);
        throw std::logic_error("A second SignalCloser while one exists");
    }
    notifier_ = new QSocketNotifier(sockets_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::TakeSignals);

    for (std::size_t i = 0; i < Signals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(Signals[i], nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // The event loop's own calls go on; the claim of a busy port returns
        // EINTR whatever the flag, and the port writer claims again.
        action.sa_flags = SA_RESTART;
        caught_[i] = ::sigaction(Signals[i], &action, &previous_[i]) == 0;
    }
}

SignalCloser::~SignalCloser() {
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        if (caught_[i]) {
            ::sigaction(Signals[i], &previous_[i], nullptr);
        }
    }
    signalSocket.store(-1);
    notifier_->setEnabled(false);
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void SignalCloser::TakeSignals() {
    // However many signals came, one close serves them all.
    char numbers[16];
    while (::read(sockets_[1], numbers, sizeof numbers) > 0) {
    }
    // A window that is not shown has closed already, or never opened after
    // a failed load: closing it again would unload it a second time.
    if (window_.isVisible()) {
        window_.close();
    }
}

} // namespace veldrin
