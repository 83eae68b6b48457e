#include "virtualport/linux-server/ProgramProcess.h"

#include "virtualport/linux-server/PortPermissionFilter.h"
#include "virtualport/linux-server/ProgramFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veldrin::virtualport {

std::string ProgramEnd::Text() const {
    return signal ? "ended by signal " + std::to_string(*signal) + " (" + strsignal(*signal) + ")"
                  : "ended with status " + std::to_string(exitStatus);
}

namespace {

// What the child reports through its pipe when it cannot become the
// program: at which step, and the errno.
struct ChildFailure {
    enum Step : int { Filter, Exec } step = Exec;
    int error = 0;
};

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the forked child: system calls alone until exec, as another thread of
// the simulator may hold a lock of the C library.
[[noreturn]] void BecomeProgram(pid_t simulator, int report, const ProgramLaunch& launch,
                                char** argv, char** envp) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    // Ignored by veldrin-sim itself, and an ignored signal stays ignored
    // across exec.
    ::sigaction(SIGPIPE, &fallback, nullptr);
    ::sigaction(SIGXFSZ, &fallback, nullptr);
    // A veldrin-sim that is killed takes the program with it, which would
    // otherwise write into a link that nobody reads.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != simulator) {
        ::_exit(1); // it went before the request took hold
    }
    ChildFailure failure;
    if (const int error = InstallFilter(launch.filter); error != 0) {
        failure = {ChildFailure::Filter, error};
    } else {
        ::execve(launch.path.c_str(), argv, envp);
        failure = {ChildFailure::Exec, errno};
    }
    static_cast<void>(::write(report, &failure, sizeof failure));
    ::_exit(failure.error == ENOENT ? NotFoundStatus : NotExecutableStatus);
}

StartRefusal RefusalOf(const std::string& name, const ChildFailure& failure) {
    if (failure.step == ChildFailure::Filter) {
        return {"veldrin-sim: cannot start " + name +
                    ": the kernel refused the seccomp filter that keeps it off the real I/O "
                    "ports (" +
                    std::strerror(failure.error) +
                    "); a kernel built with CONFIG_SECCOMP_FILTER is needed\n",
                NotExecutableStatus};
    }
    return {"veldrin-sim: " + name + ": " + std::strerror(failure.error) + "\n",
            failure.error == ENOENT ? NotFoundStatus : NotExecutableStatus};
}

StartRefusal SystemRefusal(const std::string& name, const char* call) {
    return {"veldrin-sim: cannot start " + name + ": " + call + ": " + std::strerror(errno) + "\n",
            1};
}

} // namespace

ProgramProcess::~ProgramProcess() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
}

std::optional<StartRefusal> ProgramProcess::Start(const ProgramLaunch& launch) {
    // Made before the fork: the child may not allocate.
    auto arguments = launch.arguments;
    auto argv = Pointers(arguments);
    auto environment = launch.environment;
    auto envp = Pointers(environment);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return SystemRefusal(launch.name, "pipe");
    }
    const pid_t simulator = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        BecomeProgram(simulator, report[1], launch, argv.data(), envp.data());
    }
    ::close(report[1]);
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        errno = error;
        return SystemRefusal(launch.name, "fork");
    }
    // The pipe closes at the exec; a failure report comes before that.
    ChildFailure failure;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof failure) {
        ::waitpid(child, nullptr, 0);
        return RefusalOf(launch.name, failure);
    }
    child_ = child;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
    return std::nullopt;
}

std::optional<ProgramEnd> ProgramProcess::Reap() {
    int status = 0;
    if (child_ <= 0 || ::waitpid(child_, &status, WNOHANG) != child_) {
        return std::nullopt;
    }
    child_ = -1;
    if (WIFSIGNALED(status)) {
        return ProgramEnd{0, WTERMSIG(status)};
    }
    return ProgramEnd{WEXITSTATUS(status), std::nullopt};
}

void ProgramProcess::Signal(int signal) const {
    if (child_ > 0) {
        ::kill(child_, signal);
    }
}

} // namespace veldrin::virtualport
