#include "platform/linux/ClosingSignals.h"

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace veldrin {

namespace {

// What a signal handler may reach: it gets no argument to carry them in, so
// they live here, in the process as the signal dispositions do.
std::atomic<int> signalSocket{-1}; // -1 while no ClosingSignals exists
std::atomic<bool> signalArrived{false};
std::atomic<pid_t> takingThread{0}; // the thread that blocks in the port's claim
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

void OnSignal(int signal) {
    const int savedErrno = errno;
    signalArrived.store(true);
    const int socket = signalSocket.load();
    if (socket >= 0) {
        const char number = static_cast<char>(signal);
        // Non-blocking: with the socket's buffer full, a close is pending already.
        static_cast<void>(::write(socket, &number, 1));
    }
    // The kernel gives a signal for the process to any thread that does not
    // block it, a toolkit's own thread too; the main thread may then be
    // waiting in a call that only a signal of its own cuts short.
    const pid_t thread = takingThread.load();
    if (thread != 0 && thread != ::gettid()) {
        static_cast<void>(::tgkill(::getpid(), thread, signal));
    }
    errno = savedErrno;
}

} // namespace

ClosingSignals::ClosingSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_.data()) !=
        0) {
        throw std::system_error(errno, std::generic_category(),
                                "Cannot make the socket pair that brings signals to the panel");
    }
    int expected = -1;
    if (!signalSocket.compare_exchange_strong(expected, sockets_[0])) {
        ::close(sockets_[0]);
        ::close(sockets_[1]);
        throw std::logic_error("A second ClosingSignals while one exists");
    }
    signalArrived.store(false);
    takingThread.store(::gettid());

    for (const int signal : Signals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        // While one closing signal is handled the others wait, so the handler
        // never runs inside itself on one thread.
        sigemptyset(&action.sa_mask);
        for (const int other : Signals) {
            sigaddset(&action.sa_mask, other);
        }
        // The event loop's own calls go on; the claim of a busy port returns
        // EINTR whatever the flag.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

ClosingSignals::~ClosingSignals() {
    // The handlers stay: from now on a signal only raises the flag.
    takingThread.store(0);
    signalSocket.store(-1);
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

bool ClosingSignals::Arrived() const {
    return signalArrived.load();
}

void ClosingSignals::Take() {
    // However many signals came, one close serves them all.
    char numbers[16];
    while (::read(sockets_[1], numbers, sizeof numbers) > 0) {
    }
}

} // namespace veldrin
