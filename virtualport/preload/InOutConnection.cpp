#include "virtualport/preload/InOutConnection.h"

#include "virtualport/preload/Link.h"
#include "virtualport/preload/Settings.h"
#include "virtualport/preload/SignalsHeldOff.h"

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

struct ProcessConnection {
    long process = 0; // 0: a free entry
    int socket = -1;
    ino_t inode = 0; // to tell that the descriptor is still that connection
};

// The processes on this memory: the process itself, and any vfork or
// clone(CLONE_VM) children. An entry past the last is taken from the
// oldest.
struct InOut {
    FutexLock lock;
    std::array<ProcessConnection, 16> connections{};
    std::size_t next = 0;
};

static_assert(std::is_trivially_destructible_v<InOut>);

InOut& State() {
    // Made before the program runs and never destroyed (nothing in it needs
    // it): the handler may run during the program's exit.
    static InOut state;
    return state;
}

long ThisProcess() {
    return ::syscall(SYS_getpid);
}

ProcessConnection& EntryOf(InOut& state, long process) {
    for (auto& entry : state.connections) {
        if (entry.process == process) {
            return entry;
        }
    }
    for (auto& entry : state.connections) {
        if (entry.process == 0) {
            entry.process = process;
            return entry;
        }
    }
    ProcessConnection& entry = state.connections[state.next];
    state.next = (state.next + 1) % state.connections.size();
    entry = {process, -1, 0};
    return entry;
}

// The process's connection, made when it has none. A program that closes
// every descriptor (a daemon starting) closes the connection too, and may
// reuse its number for a file of its own: the request then goes over a new
// connection, never into that file.
int ConnectionOf(InOut& state) {
    ProcessConnection& entry = EntryOf(state, ThisProcess());
    struct stat status {};
    if (entry.socket >= 0 && (!StatusOf(entry.socket, status) || status.st_ino != entry.inode)) {
        entry.socket = -1;
    }
    if (entry.socket < 0) {
        const int socket = ConnectLink(LinkSettings().socketPath.c_str(), true);
        if (socket < 0) {
            return -1;
        }
        if (!StatusOf(socket, status)) {
            CloseDescriptor(socket);
            return -1;
        }
        entry.socket = socket;
        entry.inode = status.st_ino;
    }
    return entry.socket;
}

} // namespace

std::optional<Reply> ExchangeInOut(const Request& request) {
    InOut& state = State();
    const FutexGuard guard(state.lock);
    const int socket = ConnectionOf(state);
    if (socket < 0) {
        return std::nullopt;
    }
    Request stamped = request;
    // Read under the lock: the process's requests go out in time order.
    stamped.timeNs = MonotonicNowNs();
    auto reply = Exchange(socket, stamped);
    if (reply && reply->error != 0) {
        // A simulator out of descriptors answers ENFILE and closes.
        errno = reply->error;
        reply.reset();
    }
    if (!reply) {
        const int error = errno;
        ProcessConnection& entry = EntryOf(state, ThisProcess());
        CloseDescriptor(entry.socket);
        entry.socket = -1;
        errno = error;
    }
    return reply;
}

void ConnectInOut() {
    const int savedErrno = errno;
    const SignalsHeldOff held;
    InOut& state = State();
    const FutexGuard guard(state.lock);
    static_cast<void>(ConnectionOf(state));
    errno = savedErrno;
}

FutexLock& InOutLock() {
    return State().lock;
}

void ResetInOutInChild(int parentProcess) {
    InOut& state = State();
    state.lock.Reset();
    for (auto& entry : state.connections) {
        // The parent's descriptors are the child's copies; a sibling's on
        // this memory lie in another table and are not the child's to close.
        struct stat status {};
        if (entry.process == parentProcess && entry.socket >= 0 && StatusOf(entry.socket, status) &&
            status.st_ino == entry.inode) {
            CloseDescriptor(entry.socket);
        }
        entry = {};
    }
    state.next = 0;
}

} // namespace veldrin::virtualport
