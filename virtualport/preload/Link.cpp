#include "virtualport/preload/Link.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

// A system call's result, with errno kept when it succeeds (the C library's
// syscall() leaves errno alone then).
template <typename... Arguments> long Call(long number, Arguments... arguments) {
    return ::syscall(number, arguments...);
}

// Waits until the socket is ready, for a descriptor the program made
// non-blocking (O_NONBLOCK on open, or fcntl later): the link itself never
// gives up on a message.
bool WaitFor(int socket, short events) {
    pollfd ready{socket, events, 0};
    while (Call(SYS_ppoll, &ready, 1, nullptr, nullptr, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A simulator that refuses a connection answers its first request and
// closes it, maybe before the request went. The kernel then gives the
// connection's reset (ECONNRESET) to the first call that looks, before the
// answer still queued: the answer, if one is there.
std::optional<Reply> Refusal(int socket) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Reply reply;
        if (Call(SYS_recvfrom, socket, &reply, sizeof reply, MSG_DONTWAIT, nullptr, 0) ==
            sizeof reply) {
            return reply;
        }
        if (errno != ECONNRESET) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::int64_t MonotonicNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int ConnectLink(const char* socketPath, bool closeOnExec) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(address.sun_path, socketPath);
    const int socket = static_cast<int>(
        Call(SYS_socket, AF_UNIX, SOCK_SEQPACKET | (closeOnExec ? SOCK_CLOEXEC : 0), 0));
    if (socket < 0) {
        return -1;
    }
    long result = 0;
    do {
        result = Call(SYS_connect, socket, &address, sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        CloseDescriptor(socket);
        errno = error;
        return -1;
    }
    return socket;
}

void CloseDescriptor(int descriptor) {
    const int savedErrno = errno;
    Call(SYS_close, descriptor);
    errno = savedErrno;
}

bool StatusOf(int descriptor, struct stat& status) {
    return Call(SYS_fstat, descriptor, &status) == 0;
}

bool Send(int socket, const Request& request) {
    const int savedErrno = errno;
    for (;;) {
        const long sent =
            Call(SYS_sendto, socket, &request, sizeof request, MSG_NOSIGNAL, nullptr, 0);
        if (sent == sizeof request) {
            errno = savedErrno;
            return true;
        }
        if (sent < 0 && (errno == EINTR ||
                         ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(socket, POLLOUT)))) {
            continue;
        }
        return false;
    }
}

std::optional<Reply> Receive(int socket) {
    const int savedErrno = errno;
    Reply reply;
    for (;;) {
        const long received = Call(SYS_recvfrom, socket, &reply, sizeof reply, 0, nullptr, 0);
        if (received == sizeof reply) {
            errno = savedErrno;
            return reply;
        }
        if (received < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                                WaitFor(socket, POLLIN)))) {
            continue;
        }
        if (received < 0 && errno == ECONNRESET) {
            if (const auto refusal = Refusal(socket)) {
                errno = savedErrno;
                return refusal;
            }
            errno = ECONNRESET;
        }
        if (received >= 0) {
            errno = ECONNRESET;
        }
        return std::nullopt;
    }
}

std::optional<Reply> Exchange(int socket, const Request& request) {
    if (!Send(socket, request)) {
        const int error = errno;
        if (error == EPIPE || error == ECONNRESET) {
            if (const auto refusal = Refusal(socket); refusal && refusal->error != 0) {
                return refusal;
            }
        }
        errno = error;
        return std::nullopt;
    }
    if (!IsAnswered(request.operation)) {
        return Reply{};
    }
    return Receive(socket);
}

} // namespace veldrin::virtualport
