/*
 * Runs a small link server inside the test process, over a Unix SOCK_SEQPACKET socket. One thread
 * polls a wake pipe, the listener and the connections; each whole request goes through the
 * dispatcher, and the replies are sent to the connections they name. That thread alone changes the
 * connection list, so it polls and indexes it without the mutex. The mutex covers what the test's
 * calls share with it: the requests taken, the port's accesses, the stray count and the refuse
 * flag.
 */
#include "tests/virtualport/TestLinkServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace veldrin::virtualport::fixture {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

TestLinkServer::TestLinkServer() : dispatcher_(port_, 0) {
    std::string pattern = "/tmp/veldrin-library-test.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("mkdtemp");
    }
    folder_ = pattern;
    path_ = folder_ + "/port";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is 37 characters (32 of folder, 5 of "/port") and its terminator, well within
    // sun_path.
    std::strcpy(address.sun_path, path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        Fail("listening at " + path_);
    }
    // Started last, because Serve polls the listener and the wake pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

TestLinkServer::~TestLinkServer() {
    // The byte makes poll return and Serve leave; only after the join may the descriptors be
    // closed, as the thread still uses them until then.
    static_cast<void>(::write(wake_[1], "x", 1));
    thread_.join();
    for (const Connection& connection : connections_) {
        ::close(connection.socket);
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
}

std::vector<TestLinkServer::Taken> TestLinkServer::Requests() {
    const std::lock_guard guard(mutex_);
    return taken_;
}

std::vector<module::fixture::PortAccess> TestLinkServer::Accesses() {
    const std::lock_guard guard(mutex_);
    return port_.accesses;
}

int TestLinkServer::StrayMessages() {
    const std::lock_guard guard(mutex_);
    return strayMessages_;
}

// `done` runs with the mutex held, so it must not call Requests, Accesses or StrayMessages, which
// would lock it again.
bool TestLinkServer::WaitFor(const std::function<bool(const std::vector<Taken>&)>& done) {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return done(taken_); });
}

void TestLinkServer::RefuseConnections(bool refuse) {
    const std::lock_guard guard(mutex_);
    refuse_ = refuse;
}

void TestLinkServer::Serve() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        // Entries 0 and 1 are fixed, so entry i belongs to connections_[i - 2]. Accept only
        // appends, which keeps that pairing for this round; a new connection is first polled in
        // the next.
        std::vector<pollfd> ready{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Connection& connection : connections_) {
            ready.push_back({connection.socket, POLLIN, 0});
        }
        if (::poll(ready.data(), ready.size(), -1) < 0) {
            continue;
        }
        if (ready[0].revents != 0) {
            return;
        }
        if (ready[1].revents != 0) {
            Accept();
        }
        // Ended connections are erased after the loop, since erasing within it would shift the
        // indices.
        std::vector<ConnectionId> ended;
        for (std::size_t i = 2; i < ready.size(); ++i) {
            const Connection connection = connections_[i - 2];
            if (ready[i].revents != 0 && !Take(connection.id, connection.socket)) {
                ended.push_back(connection.id);
            }
        }
        const std::lock_guard guard(mutex_);
        for (const ConnectionId id : ended) {
            const auto found = std::find_if(connections_.begin(), connections_.end(),
                                            [id](const Connection& c) { return c.id == id; });
            ::close(found->socket);
            // Erased before the dispatcher's replies to the closing go out, so that they reach
            // only connections still open.
            connections_.erase(found);
            for (const auto& [to, reply] : dispatcher_.Closed(id)) {
                for (const Connection& connection : connections_) {
                    if (connection.id == to) {
                        static_cast<void>(
                            ::send(connection.socket, &reply, sizeof reply, MSG_NOSIGNAL));
                    }
                }
            }
        }
        changed_.notify_all();
    }
}

void TestLinkServer::Accept() {
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
        return;
    }
    const std::lock_guard guard(mutex_);
    if (refuse_) {
        Reply refused;
        refused.error = ENFILE;
        static_cast<void>(::send(socket, &refused, sizeof refused, MSG_NOSIGNAL));
        ::close(socket);
        return;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length);
    // Ids count up and are not reused, whereas the kernel may give a closed socket's number to the
    // next connection.
    connections_.push_back({nextConnection_++, socket, peer.pid});
}

// Returns false only when the connection has ended or failed; a message of the wrong size is
// counted and the connection kept.
bool TestLinkServer::Take(ConnectionId id, int socket) {
    // Room for more than a request, so that a longer message shows.
    std::array<std::uint8_t, 2 * sizeof(Request)> message{};
    const ssize_t received = ::recv(socket, message.data(), message.size(), MSG_DONTWAIT);
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) {
        return false;
    }
    const std::lock_guard guard(mutex_);
    // A received of -1 (EAGAIN or EINTR) also differs from the size, and the sign test keeps it
    // out of the stray count.
    if (received != sizeof(Request)) {
        strayMessages_ += received > 0 ? 1 : 0;
        return true;
    }
    Request request;
    std::memcpy(&request, message.data(), sizeof request);
    const auto from = std::find_if(connections_.begin(), connections_.end(),
                                   [id](const Connection& c) { return c.id == id; });
    taken_.push_back({id, from->process, request});
    for (const auto& [to, reply] : dispatcher_.Carry({{id, request}})) {
        for (const Connection& connection : connections_) {
            if (connection.id == to) {
                static_cast<void>(::send(connection.socket, &reply, sizeof reply, MSG_NOSIGNAL));
            }
        }
    }
    return true;
}

} // namespace veldrin::virtualport::fixture
