#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace veldrin::virtualport {

// What to start: the program as the user named it (for messages), its file,
// its arguments (the name first) and environment, and the seccomp filter it
// runs under (PortPermissionFilter).
struct ProgramLaunch {
    std::string name;
    std::string path;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<sock_filter> filter;
};

// Why the program did not start: the one line that says so, and the status
// to end with as a shell gives it (126 or 127; 1 when veldrin-sim itself
// could not start a process).
struct StartRefusal {
    std::string message;
    int exitStatus = 1;
};

// How the program ended: its exit status, or the signal that ended it.
struct ProgramEnd {
    int exitStatus = 0;
    std::optional<int> signal;

    // As a shell gives it: 128 + the signal's number for one that a signal ended.
    [[nodiscard]] int ShellStatus() const { return signal ? 128 + *signal : exitStatus; }
    // For the run's summary: "ended with status 0", "ended by signal 15 (Terminated)".
    [[nodiscard]] std::string Text() const;
};

// The user's program as a child process of veldrin-sim: started under the
// filter that keeps it off the real I/O ports, told to end, and reaped. A
// child that is still running when this goes is killed and reaped, and one
// whose veldrin-sim is killed gets SIGTERM from the kernel. Toolkit-free: the
// caller watches EndDescriptor from its own event loop.
class ProgramProcess {
public:
    ProgramProcess() = default;
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Forks and makes the child the program; returns once it runs the
    // program, or with why it could not, nothing then running.
    [[nodiscard]] std::optional<StartRefusal> Start(const ProgramLaunch& launch);

    [[nodiscard]] bool Running() const { return child_ > 0; }
    // Readable once the program has ended (a pidfd); -1 on a kernel without
    // pidfds, where the caller asks Reap every few milliseconds.
    [[nodiscard]] int EndDescriptor() const { return pidfd_; }
    // The program's end, once it has ended; none while it runs.
    [[nodiscard]] std::optional<ProgramEnd> Reap();
    // Sends the running program a signal (SIGTERM to ask it to end, SIGKILL).
    void Signal(int signal) const;

private:
    pid_t child_ = -1;
    int pidfd_ = -1;
};

} // namespace veldrin::virtualport
