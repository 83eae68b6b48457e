#pragma once

#include <csignal>

namespace veldrin::virtualport {

// The faults: SIGSEGV (which carries the emulated in and out), SIGBUS,
// SIGILL, SIGFPE, SIGTRAP and SIGSYS. The kernel raises them at the
// instruction that causes them, and one that finds itself blocked kills the
// process at once, whatever its handler: a mask never holds them.
[[nodiscard]] bool IsFault(int signal);

// Sets the calling thread's mask with the system call itself, past the
// library's own stand-ins and the C library's thread block (which a child
// of a raw clone shares with its parent). Returns 0, or -1 with errno set.
int SetThreadMask(int how, const sigset_t* set, sigset_t* previous);

// The hold below across two calls: fork's handlers before it and after.
void HoldOffSignals(sigset_t& programMask);
void RestoreSignals(const sigset_t& programMask);

// The program's signals held off in the calling thread for a scope: all
// but the faults and the two that the C library keeps for itself (thread
// cancellation and set*id across threads, which it never lets a program
// block). Taken around every exchange with the simulator and every lock of
// the library, so that no handler of the program runs while the library
// holds a lock that the handler's own port access would need, or sends its
// request between another request and that one's reply. A signal that
// arrives meanwhile is delivered when the scope ends, before the call
// returns to the program, as the kernel delivers one after a system call.
class SignalsHeldOff {
public:
    SignalsHeldOff() noexcept;
    ~SignalsHeldOff();
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

    // The mask the thread had before: the signals the program held off.
    [[nodiscard]] const sigset_t& ProgramMask() const { return programMask_; }

private:
    sigset_t programMask_;
};

} // namespace veldrin::virtualport
