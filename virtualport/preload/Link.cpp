#include "virtualport/preload/Link.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace veldrin::virtualport {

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
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | (closeOnExec ? SOCK_CLOEXEC : 0), 0);
    if (socket < 0) {
        return -1;
    }
    int result = 0;
    do {
        result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

namespace {

// Waits until the socket is ready, for a descriptor the program made
// non-blocking (O_NONBLOCK on open, or fcntl later): the link itself never
// gives up on a message.
bool WaitFor(int socket, short events) {
    pollfd ready{socket, events, 0};
    while (::poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Reply> Exchange(int socket, const Request& request) {
    const int savedErrno = errno;
    for (;;) {
        if (::send(socket, &request, sizeof request, MSG_NOSIGNAL) == sizeof request) {
            break;
        }
        if (errno == EINTR ||
            ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(socket, POLLOUT))) {
            continue;
        }
        return std::nullopt;
    }
    Reply reply;
    if (!IsAnswered(request.operation)) {
        errno = savedErrno;
        return reply;
    }
    for (;;) {
        const ssize_t received = ::recv(socket, &reply, sizeof reply, 0);
        if (received == sizeof reply) {
            break;
        }
        if (received < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                                WaitFor(socket, POLLIN)))) {
            continue;
        }
        if (received >= 0) {
            errno = ECONNRESET;
        }
        return std::nullopt;
    }
    errno = savedErrno;
    return reply;
}

} // namespace veldrin::virtualport
