#include "virtualport/preload/SignalsHeldOff.h"

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

// The kernel's signal set is 64 bits, the first of the C library's 1024.
constexpr long KernelSetBytes = 8;

// Every signal a scope holds off.
sigset_t HeldOffSignals() {
    sigset_t set;
    sigfillset(&set);
    for (int signal = 1; signal < NSIG; ++signal) {
        // From the kernel's first real-time signal to the C library's first
        // lie the library's own two.
        if (IsFault(signal) || (signal >= __SIGRTMIN && signal < SIGRTMIN)) {
            sigdelset(&set, signal);
        }
    }
    return set;
}

// Made when the library is loaded, so that a scope never makes it in a
// signal handler.
const sigset_t HeldOff = HeldOffSignals();

} // namespace

bool IsFault(int signal) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGTRAP:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

int SetThreadMask(int how, const sigset_t* set, sigset_t* previous) {
    if (previous != nullptr) {
        sigemptyset(previous);
    }
    return static_cast<int>(::syscall(SYS_rt_sigprocmask, how, set, previous, KernelSetBytes));
}

void HoldOffSignals(sigset_t& programMask) {
    const int savedErrno = errno;
    SetThreadMask(SIG_BLOCK, &HeldOff, &programMask);
    errno = savedErrno;
}

void RestoreSignals(const sigset_t& programMask) {
    const int savedErrno = errno;
    SetThreadMask(SIG_SETMASK, &programMask, nullptr);
    errno = savedErrno;
}

SignalsHeldOff::SignalsHeldOff() noexcept {
    HoldOffSignals(programMask_);
}

SignalsHeldOff::~SignalsHeldOff() {
    RestoreSignals(programMask_);
}

} // namespace veldrin::virtualport
