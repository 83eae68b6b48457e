#include "virtualport/preload/InterruptibleWait.h"

#include "virtualport/preload/Link.h"
#include "virtualport/preload/SignalsHeldOff.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

constexpr long KernelSetBytes = 8;

// The kernel's struct sigaction, as rt_sigaction reads it out.
struct KernelDisposition {
    void* handler;
    unsigned long flags;
    void* restorer;
    std::uint64_t mask;
};

// The signals whose default action is to do nothing (the kernel's
// sig_kernel_ignore): SIGCONT's continuing is done when it is sent.
bool IgnoredByDefault(int signal) {
    return signal == SIGCHLD || signal == SIGURG || signal == SIGWINCH || signal == SIGCONT;
}

bool Ignored(int signal) {
    KernelDisposition disposition{};
    if (::syscall(SYS_rt_sigaction, signal, nullptr, &disposition, KernelSetBytes) != 0) {
        return false;
    }
    const auto handler = reinterpret_cast<sighandler_t>(disposition.handler);
    return handler == SIG_IGN || (handler == SIG_DFL && IgnoredByDefault(signal));
}

// The signals that can end the wait: those the program lets through, less
// the faults and the C library's own, which are never held off.
sigset_t Interrupting(const sigset_t& programMask) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!sigismember(&programMask, signal) && !IsFault(signal) &&
            !(signal >= __SIGRTMIN && signal < SIGRTMIN) && signal != SIGKILL &&
            signal != SIGSTOP) {
            sigaddset(&set, signal);
        }
    }
    return set;
}

// Discards the pending signals of `watched` that the program ignores;
// false when another is pending, which ends the wait.
bool OnlyIgnoredPending(const sigset_t& watched) {
    sigset_t pending;
    sigemptyset(&pending);
    ::syscall(SYS_rt_sigpending, &pending, KernelSetBytes);
    bool interrupted = false;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!sigismember(&pending, signal) || !sigismember(&watched, signal)) {
            continue;
        }
        if (!Ignored(signal)) {
            interrupted = true;
            continue;
        }
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now{};
        ::syscall(SYS_rt_sigtimedwait, &one, nullptr, &now, KernelSetBytes);
    }
    return !interrupted;
}

} // namespace

WaitEnd WaitForReplyOrSignal(int socket, const sigset_t& programMask) {
    const int savedErrno = errno;
    const sigset_t watched = Interrupting(programMask);
    const int signals = static_cast<int>(
        ::syscall(SYS_signalfd4, -1, &watched, KernelSetBytes, SFD_CLOEXEC | SFD_NONBLOCK));
    pollfd ready[2] = {{socket, POLLIN, 0}, {signals, POLLIN, 0}};
    const nfds_t count = signals >= 0 ? 2 : 1;
    WaitEnd end = WaitEnd::Replied;
    for (;;) {
        if (::syscall(SYS_ppoll, ready, count, nullptr, nullptr, 0) < 0) {
            if (errno == EINTR) {
                continue; // stopped and continued: no handler runs while signals are held off
            }
            break; // the reply's own read finds out what is wrong
        }
        // A reply, the connection's end or an error: the read tells which.
        if (ready[0].revents != 0) {
            break;
        }
        if ((ready[1].revents & POLLIN) != 0 && !OnlyIgnoredPending(watched)) {
            end = WaitEnd::Signal;
            break;
        }
    }
    if (signals >= 0) {
        CloseDescriptor(signals);
    }
    errno = savedErrno;
    return end;
}

} // namespace veldrin::virtualport
