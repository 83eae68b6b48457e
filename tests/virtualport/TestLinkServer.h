#pragma once

#include "virtualport/linux-server/LinkDispatcher.h"

#include "tests/module/RecordingTimedPort.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace veldrin::virtualport::fixture {

// A server of the link for the port library loaded into a test's own
// process: it listens in a folder of its own, serves each request on a
// thread of its own (with every signal blocked, so that the signals a test
// sends go to the library's threads) through the simulator's dispatcher
// onto a recording port, and keeps every request with its connection and
// the process at that connection's other end.
class TestLinkServer {
public:
    struct Taken {
        ConnectionId connection;
        pid_t process; // the connecting process, from the kernel (SO_PEERCRED)
        Request request;
    };

    TestLinkServer();
    ~TestLinkServer();
    TestLinkServer(const TestLinkServer&) = delete;
    TestLinkServer& operator=(const TestLinkServer&) = delete;

    [[nodiscard]] const std::string& SocketPath() const { return path_; }

    // Every request taken so far, and the port's accesses.
    [[nodiscard]] std::vector<Taken> Requests();
    [[nodiscard]] std::vector<module::fixture::PortAccess> Accesses();
    // Messages that were no request (of another size).
    [[nodiscard]] int StrayMessages();

    // Waits until `done` holds for the requests taken, or ten seconds have
    // passed (a test that then fails, rather than one that hangs).
    bool WaitFor(const std::function<bool(const std::vector<Taken>&)>& done);

    // The next connections are refused as a simulator with no descriptor
    // left refuses them: answered ENFILE and closed.
    void RefuseConnections(bool refuse);

private:
    void Serve();
    void Accept();
    bool Take(ConnectionId id, int socket);

    struct Connection {
        ConnectionId id;
        int socket;
        pid_t process;
    };

    std::string folder_;
    std::string path_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    module::fixture::RecordingTimedPort port_;
    LinkDispatcher dispatcher_;
    std::vector<Connection> connections_;
    std::vector<Taken> taken_;
    ConnectionId nextConnection_ = 1;
    int strayMessages_ = 0;
    bool refuse_ = false;
    std::thread thread_;
};

} // namespace veldrin::virtualport::fixture
