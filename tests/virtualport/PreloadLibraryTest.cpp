// The port library in the test's own process, against a link server of the
// test's own (TestLinkServer): loaded with dlopen once the environment names
// the server's socket, its stand-ins called through dlsym (a library loaded
// so stands in for no call but these), and its fault handler carrying out
// this process's own in and out instructions on the port at 0x378.
#include "tests/virtualport/TestLinkServer.h"

#include "virtualport/wire/LinkProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sched.h>
#include <stdexcept>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace veldrin::virtualport {
namespace {

using fixture::TestLinkServer;

constexpr unsigned short Data = 0x378;
constexpr unsigned short Control = 0x37A;
// errno as the program left it before a call: no call here sets it so.
constexpr int ProgramsErrno = 4242;

// The library's stand-ins, as a program's calls reach them under LD_PRELOAD.
struct PortLibrary {
    int (*open)(const char*, int, ...);
    int (*ioctl)(int, unsigned long, ...);
    ssize_t (*read)(int, void*, size_t);
    ssize_t (*write)(int, const void*, size_t);
    int (*ioperm)(unsigned long, unsigned long, int);
};

template <typename Function> void Find(void* library, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(::dlsym(library, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("the port library has no ") + name);
    }
}

TestLinkServer& Server() {
    static TestLinkServer server;
    return server;
}

// Loaded once for the process, after the server listens: the library reads
// its settings when it is loaded.
const PortLibrary& Library() {
    static const PortLibrary library = [] {
        ::setenv(SocketVariable, Server().SocketPath().c_str(), 1);
        ::unsetenv(DeviceVariable);
        ::unsetenv(BaseVariable);
        ::unsetenv(GrantVariable);
        void* loaded = ::dlopen(VELDRIN_PORT_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            throw std::runtime_error(::dlerror());
        }
        PortLibrary found{};
        Find(loaded, "open", found.open);
        Find(loaded, "ioctl", found.ioctl);
        Find(loaded, "read", found.read);
        Find(loaded, "write", found.write);
        Find(loaded, "ioperm", found.ioperm);
        return found;
    }();
    return library;
}

// The connection of the descriptor opened last: the one of the last Open.
ConnectionId LastOpened() {
    const auto taken = Server().Requests();
    const auto open = std::find_if(taken.rbegin(), taken.rend(), [](const auto& request) {
        return request.request.operation == Operation::Open;
    });
    return open == taken.rend() ? 0 : open->connection;
}

std::vector<Operation> OperationsOn(ConnectionId connection,
                                    const std::vector<TestLinkServer::Taken>& requests) {
    std::vector<Operation> operations;
    for (const auto& taken : requests) {
        if (taken.connection == connection) {
            operations.push_back(taken.request.operation);
        }
    }
    return operations;
}

bool Has(const std::vector<TestLinkServer::Taken>& taken, ConnectionId connection,
         Operation operation, std::uint32_t code = 0) {
    return std::any_of(taken.begin(), taken.end(), [&](const auto& request) {
        return request.connection == connection && request.request.operation == operation &&
               (code == 0 || request.request.ioctl == code);
    });
}

// The in and out writes of one value: which processes sent them, over
// which connections.
struct Writes {
    std::vector<pid_t> processes;
    std::vector<ConnectionId> connections;
};

Writes PortWritesOf(std::uint8_t value, const std::vector<TestLinkServer::Taken>& requests) {
    Writes writes;
    for (const auto& taken : requests) {
        if (taken.request.operation == Operation::PortWrite && taken.request.value == value) {
            writes.processes.push_back(taken.process);
            writes.connections.push_back(taken.connection);
        }
    }
    return writes;
}

class PreloadLibrary : public testing::Test {
protected:
    const PortLibrary& library = Library();
    // What the server took before this test, which another test's calls made.
    const std::size_t requestsBefore = Server().Requests().size();
    const std::size_t accessesBefore = Server().Accesses().size();

    int Open(int flags = O_RDWR) { return library.open("/dev/parport0", flags); }

    [[nodiscard]] std::vector<TestLinkServer::Taken> Requests() const {
        return Since(Server().Requests());
    }

    [[nodiscard]] std::vector<TestLinkServer::Taken>
    Since(const std::vector<TestLinkServer::Taken>& taken) const {
        return {taken.begin() + static_cast<std::ptrdiff_t>(requestsBefore), taken.end()};
    }

    [[nodiscard]] bool ReachedThePort(std::uint8_t value) const {
        const auto accesses = Server().Accesses();
        return std::any_of(accesses.begin() + static_cast<std::ptrdiff_t>(accessesBefore),
                           accesses.end(), [value](const auto& access) {
                               return access.reg == module::PortRegister::Data && !access.read &&
                                      access.value == value;
                           });
    }
};

TEST_F(PreloadLibrary, TheReleaseClearsTheClaim) {
    const int port = Open();
    ASSERT_GE(port, 0);
    std::uint8_t byte = 0xA1;
    ASSERT_EQ(library.ioctl(port, PPCLAIM), 0);
    EXPECT_EQ(library.ioctl(port, PPWDATA, &byte), 0);
    ASSERT_EQ(library.ioctl(port, PPRELEASE), 0);
    // Asked, not sent unanswered as a write on a held port would be.
    byte = 0xA2;
    errno = 0;
    EXPECT_EQ(library.ioctl(port, PPWDATA, &byte), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(ReachedThePort(0xA1));
    EXPECT_FALSE(ReachedThePort(0xA2));
    ::close(port);
}

TEST_F(PreloadLibrary, ASuccessfulCallLeavesErrnoAsItFoundIt) {
    // Non-blocking, so that every answer is waited for through EAGAIN.
    errno = ProgramsErrno;
    const int port = Open(O_RDWR | O_NONBLOCK);
    ASSERT_GE(port, 0);
    EXPECT_EQ(errno, ProgramsErrno);
    std::uint8_t status = 0;
    int mode = 0;
    char none[1];
    EXPECT_EQ(library.ioctl(port, PPCLAIM), 0);
    EXPECT_EQ(library.ioctl(port, PPRSTATUS, &status), 0);
    EXPECT_EQ(library.ioctl(port, PPGETMODE, &mode), 0);
    EXPECT_EQ(library.read(port, none, 0), 0);
    EXPECT_EQ(library.ioctl(port, PPRELEASE), 0);
    EXPECT_EQ(errno, ProgramsErrno);

    ASSERT_EQ(library.ioperm(Data, 3, 1), 0);
    EXPECT_EQ(errno, ProgramsErrno);
    outb(0x11, Data);
    EXPECT_EQ(inb(Control) & 0xC0, 0xC0);
    EXPECT_EQ(errno, ProgramsErrno);
    // The in and out connection closed behind the library, as a daemon
    // that closes every descriptor closes it: the next access finds it
    // gone and makes another.
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (descriptor != port &&
            ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            Server().SocketPath() == peer.sun_path) {
            ::close(descriptor);
        }
    }
    errno = ProgramsErrno;
    outb(0x12, Data);
    EXPECT_EQ(inb(Control) & 0xC0, 0xC0);
    EXPECT_EQ(errno, ProgramsErrno);
    ::close(port);
}

TEST_F(PreloadLibrary, AForkedChildSharesTheDescriptorAndMakesItsOwnInOutConnection) {
    const int port = Open();
    ASSERT_GE(port, 0);
    ASSERT_EQ(library.ioctl(port, PPCLAIM), 0);
    ASSERT_EQ(library.ioperm(Data, 3, 1), 0);
    outb(0xB1, Data);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child's read comes back to it; the descriptor still holds the port.
        outb(0xB2, Data);
        std::uint8_t byte = 0xB3;
        std::uint8_t control = 0;
        const bool answered = (inb(Control) & 0xC0) == 0xC0 &&
                              library.ioctl(port, PPWDATA, &byte) == 0 &&
                              library.ioctl(port, PPRCONTROL, &control) == 0;
        ::_exit(answered ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    outb(0xB4, Data);
    ASSERT_TRUE(Server().WaitFor(
        [&](const auto& taken) { return PortWritesOf(0xB4, Since(taken)).processes.size() == 1; }));

    const auto requests = Requests();
    const Writes before = PortWritesOf(0xB1, requests);
    const Writes inChild = PortWritesOf(0xB2, requests);
    const Writes after = PortWritesOf(0xB4, requests);
    ASSERT_EQ(inChild.processes.size(), 1U);
    EXPECT_EQ(before.processes, std::vector<pid_t>{::getpid()});
    EXPECT_EQ(inChild.processes, std::vector<pid_t>{child});
    EXPECT_NE(inChild.connections, before.connections);
    EXPECT_EQ(after.connections, before.connections);
    EXPECT_TRUE(ReachedThePort(0xB3));
    ::close(port);
}

int WriteFromCloneChild(void*) {
    for (int i = 0; i < 200; ++i) {
        outb(0xC2, Data);
        if ((inb(Control) & 0xC0) != 0xC0) {
            return 1;
        }
    }
    return 0;
}

TEST_F(PreloadLibrary, ACloneVmChildMakesItsOwnInOutConnectionOnItsParentsMemory) {
    ASSERT_EQ(library.ioperm(Data, 3, 1), 0);
    constexpr std::size_t StackBytes = 256 * 1024;
    std::vector<char> stack(StackBytes);
    const pid_t child =
        ::clone(WriteFromCloneChild, stack.data() + StackBytes, CLONE_VM | SIGCHLD, nullptr);
    ASSERT_GT(child, 0);
    for (int i = 0; i < 200; ++i) {
        outb(0xC1, Data);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    (void)inb(Control); // answered after every write before it
    const auto requests = Requests();
    const Writes parent = PortWritesOf(0xC1, requests);
    const Writes inChild = PortWritesOf(0xC2, requests);
    ASSERT_EQ(parent.processes.size(), 200U);
    ASSERT_EQ(inChild.processes.size(), 200U);
    EXPECT_EQ(std::count(inChild.processes.begin(), inChild.processes.end(), child), 200);
    EXPECT_EQ(std::count(inChild.connections.begin(), inChild.connections.end(),
                         inChild.connections.front()),
              200);
    EXPECT_EQ(std::count(parent.connections.begin(), parent.connections.end(),
                         inChild.connections.front()),
              0);
}

// What the handler of the signal that ends a claim was given and did: a
// handler takes no argument to carry it in.
struct ClaimHandler {
    std::atomic<int> descriptor{-1};
    std::atomic<int> runs{0};
    std::atomic<int> callResult{-2};
};

ClaimHandler& Handler() {
    static ClaimHandler handler;
    return handler;
}

void OnSignalDuringClaim(int) {
    ++Handler().runs;
    int mode = 0;
    // A ppdev call of its own on the descriptor whose claim it ended.
    Handler().callResult = Library().ioctl(Handler().descriptor.load(), PPGETMODE, &mode);
}

class ClaimSignalTest : public PreloadLibrary, public testing::WithParamInterface<int> {};

TEST_P(ClaimSignalTest, ASignalEndsAClaimThatWaitsWithEintr) {
    const int holder = Open();
    const int waiter = Open();
    ASSERT_GE(holder, 0);
    ASSERT_GE(waiter, 0);
    const ConnectionId waiting = LastOpened();
    ASSERT_EQ(library.ioctl(holder, PPCLAIM), 0);
    struct sigaction action {};
    action.sa_handler = OnSignalDuringClaim;
    action.sa_flags = GetParam();
    ::sigaction(SIGUSR1, &action, nullptr);
    Handler().runs = 0;
    Handler().callResult = -2;
    Handler().descriptor = waiter;
    const pthread_t claimer = ::pthread_self();
    std::thread signaller([&] {
        // Sent once the claim is under way, its request taken.
        if (Server().WaitFor([&](const auto& taken) {
                return Has(taken, waiting, Operation::Ioctl, PPCLAIM);
            })) {
            ::pthread_kill(claimer, SIGUSR1);
        }
    });
    errno = 0;
    const int claimed = library.ioctl(waiter, PPCLAIM);
    const int error = errno;
    signaller.join();
    EXPECT_EQ(claimed, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_EQ(Handler().runs, 1);
    EXPECT_EQ(Handler().callResult, 0);
    EXPECT_TRUE(Has(Requests(), waiting, Operation::Withdraw));
    // The interrupted claim left the queue: after the release, a claim
    // takes the port at once.
    ASSERT_EQ(library.ioctl(holder, PPRELEASE), 0);
    EXPECT_EQ(library.ioctl(waiter, PPCLAIM), 0);
    EXPECT_EQ(library.ioctl(waiter, PPRELEASE), 0);
    ::close(holder);
    ::close(waiter);
}

INSTANTIATE_TEST_SUITE_P(PreloadLibrary, ClaimSignalTest, testing::Values(0, SA_RESTART),
                         [](const auto& info) {
                             return std::string(info.param == 0 ? "WithoutRestart" : "WithRestart");
                         });

bool Pending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) != 0;
}

TEST_F(PreloadLibrary, IgnoredSignalsLeaveAClaimWaitingUntilAnotherThreadReleases) {
    const int holder = Open();
    const int waiter = Open();
    ASSERT_GE(holder, 0);
    ASSERT_GE(waiter, 0);
    const ConnectionId waiting = LastOpened();
    ASSERT_EQ(library.ioctl(holder, PPCLAIM), 0);
    ::signal(SIGUSR2, SIG_IGN);
    ::signal(SIGCHLD, SIG_DFL); // whose default is to do nothing
    std::thread releaser([&] {
        // This thread blocks them, as the server's does: sent to the
        // process, they wait for the claiming thread, which discards them.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        if (!Server().WaitFor([&](const auto& taken) {
                return Has(taken, waiting, Operation::Ioctl, PPCLAIM);
            })) {
            return;
        }
        ::kill(::getpid(), SIGUSR2);
        ::kill(::getpid(), SIGCHLD);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((Pending(SIGUSR2) || Pending(SIGCHLD)) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        library.ioctl(holder, PPRELEASE);
    });
    errno = 0;
    const int claimed = library.ioctl(waiter, PPCLAIM);
    const int error = errno;
    releaser.join();
    EXPECT_EQ(claimed, 0) << std::strerror(error);
    EXPECT_FALSE(Has(Requests(), waiting, Operation::Withdraw));
    EXPECT_EQ(library.ioctl(waiter, PPRELEASE), 0);
    ::signal(SIGUSR2, SIG_DFL);
    ::close(holder);
    ::close(waiter);
}

TEST_F(PreloadLibrary, ReadAndWriteNeverReachTheLinkAsRequests) {
    const int port = Open();
    ASSERT_GE(port, 0);
    const ConnectionId connection = LastOpened();
    const int strayBefore = Server().StrayMessages();
    // The program's bytes are a release, as the link would read them.
    Request release;
    release.operation = Operation::Ioctl;
    release.ioctl = PPRELEASE;
    errno = 0;
    EXPECT_EQ(library.write(port, &release, sizeof release), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(library.ioctl(port, PPCLAIM), 0);
    EXPECT_EQ(library.write(port, &release, sizeof release), 0);
    char reply[sizeof(Reply)];
    errno = 0;
    EXPECT_EQ(library.read(port, reply, sizeof reply), -1);
    EXPECT_EQ(errno, EIO);
    // Still held: the write's bytes released nothing.
    std::uint8_t status = 0;
    EXPECT_EQ(library.ioctl(port, PPRSTATUS, &status), 0);
    EXPECT_EQ(OperationsOn(connection, Requests()),
              (std::vector<Operation>{Operation::Open, Operation::Write, Operation::Ioctl,
                                      Operation::Write, Operation::Read, Operation::Ioctl}));
    EXPECT_EQ(Server().StrayMessages(), strayBefore);
    ::close(port);
}

TEST_F(PreloadLibrary, AnOpenWithoutRoomFailsAsTheKernelSays) {
    // The simulator has no descriptor left: the system's table is full.
    Server().RefuseConnections(true);
    errno = 0;
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(errno, ENFILE);
    Server().RefuseConnections(false);

    // The process has none left: its own table is full.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit full = limit;
    full.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
    errno = 0;
    const int opened = Open();
    const int error = errno;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(error, EMFILE);

    const int port = Open();
    EXPECT_GE(port, 0);
    ::close(port);
}

} // namespace
} // namespace veldrin::virtualport
