// The program's own signal calls beside the fault handler that carries out
// its in and out (DirectPortIo). A program's SIGSEGV handler is kept for the
// faults that are not the port's, and reported back to it as its own; ours
// stays installed. And no mask of the program's holds SIGSEGV off: an in or
// out that faults while SIGSEGV is blocked ends the process, the kernel's
// rule for every fault, where on a real port the instruction just runs. A
// handler installed with a full mask (sigfillset), a thread that blocks
// every signal, or a sigsuspend that lets one signal in, and that then
// drives the port, works here as there. (Masks given to ppoll, pselect and
// epoll_pwait, and raw system calls, are not looked at.)

#include "virtualport/preload/DirectPortIo.h"
#include "virtualport/preload/RealFunction.h"

#include <pthread.h>

namespace veldrin::virtualport {

namespace {

// The mask without SIGSEGV, for a program that has the fault handler; the
// mask itself otherwise.
const sigset_t* WithoutFault(const sigset_t* mask, sigset_t& copy) {
    if (mask == nullptr || ProgramFaultAction() == nullptr || !sigismember(mask, SIGSEGV)) {
        return mask;
    }
    copy = *mask;
    sigdelset(&copy, SIGSEGV);
    return &copy;
}

bool BlockingHow(int how) {
    return how == SIG_BLOCK || how == SIG_SETMASK;
}

} // namespace

} // namespace veldrin::virtualport

namespace vp = veldrin::virtualport;

extern "C" {

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) noexcept {
    struct sigaction* programs = vp::ProgramFaultAction();
    if (programs == nullptr || signal != SIGSEGV) {
        if (programs == nullptr || action == nullptr || !sigismember(&action->sa_mask, SIGSEGV)) {
            return vp::RealSigaction()(signal, action, previous);
        }
        struct sigaction withoutFault = *action;
        sigdelset(&withoutFault.sa_mask, SIGSEGV);
        return vp::RealSigaction()(signal, &withoutFault, previous);
    }
    if (previous != nullptr) {
        *previous = *programs;
    }
    if (action != nullptr) {
        *programs = *action;
    }
    return 0;
}

sighandler_t signal(int signal, sighandler_t handler) noexcept {
    struct sigaction* programs = vp::ProgramFaultAction();
    if (signal != SIGSEGV || programs == nullptr) {
        static auto* real = vp::RealFunction<sighandler_t(int, sighandler_t)>("signal");
        return real(signal, handler);
    }
    const sighandler_t previous =
        (programs->sa_flags & SA_SIGINFO) != 0
            ? reinterpret_cast<sighandler_t>(reinterpret_cast<void*>(programs->sa_sigaction))
            : programs->sa_handler;
    *programs = {};
    programs->sa_handler = handler;
    programs->sa_flags = SA_RESTART; // signal()'s BSD semantics in glibc
    return previous;
}

int sigprocmask(int how, const sigset_t* mask, sigset_t* previous) noexcept {
    static auto* real = vp::RealFunction<int(int, const sigset_t*, sigset_t*)>("sigprocmask");
    sigset_t copy;
    return real(how, vp::BlockingHow(how) ? vp::WithoutFault(mask, copy) : mask, previous);
}

int pthread_sigmask(int how, const sigset_t* mask, sigset_t* previous) noexcept {
    static auto* real = vp::RealFunction<int(int, const sigset_t*, sigset_t*)>("pthread_sigmask");
    sigset_t copy;
    return real(how, vp::BlockingHow(how) ? vp::WithoutFault(mask, copy) : mask, previous);
}

int sigsuspend(const sigset_t* mask) {
    static auto* real = vp::RealFunction<int(const sigset_t*)>("sigsuspend");
    sigset_t copy;
    return real(vp::WithoutFault(mask, copy));
}

} // extern "C"
