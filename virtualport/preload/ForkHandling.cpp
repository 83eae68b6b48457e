// fork() in a program on the virtual port: the library's two locks that
// guard its tables are taken before it, always in one order (the ppdev
// descriptors' table, then the in and out connections'), with the program's
// signals held off, and given back after it in the parent; in the child,
// whose only thread is the one that forked, they and the descriptors' own
// locks start anew. (A descriptor's own lock is not taken: a claim that
// waits holds it, and a fork does not wait for the port.) The child keeps the ppdev descriptors,
// which it shares with its parent as it would the kernel's open files, and closes its copy of the
// parent's in and out connection: it makes its own, so that the replies to its reads come back to
// it.
//
// vfork and clone(CLONE_VM) run no fork handlers: such a child shares the
// parent's memory, locks included, and is told apart by its process id
// (see InOutConnection).

#include "virtualport/preload/FutexLock.h"
#include "virtualport/preload/InOutConnection.h"
#include "virtualport/preload/PpdevTable.h"
#include "virtualport/preload/Settings.h"
#include "virtualport/preload/SignalsHeldOff.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

// Written by the forking thread while it holds both locks.
struct Forking {
    sigset_t programMask{};
    int process = 0;
};

static_assert(std::is_trivially_destructible_v<Forking>);

Forking& State() {
    static Forking forking;
    return forking;
}

void BeforeFork() {
    sigset_t programMask;
    HoldOffSignals(programMask);
    PpdevTableLock().Lock();
    InOutLock().Lock();
    State() = {programMask, static_cast<int>(::syscall(SYS_getpid))};
}

void InParent() {
    const sigset_t programMask = State().programMask;
    InOutLock().Unlock();
    PpdevTableLock().Unlock();
    RestoreSignals(programMask);
}

void InChild() {
    const Forking forking = State();
    ResetInOutInChild(forking.process);
    ResetPpdevInChild();
    RestoreSignals(forking.programMask);
}

__attribute__((constructor)) void HandleForks() {
    if (!LinkSettings().socketPath.empty()) {
        pthread_atfork(BeforeFork, InParent, InChild);
    }
}

} // namespace

} // namespace veldrin::virtualport
