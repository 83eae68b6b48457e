#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::virtualport {

// What to start: the program as the user named it (for messages), its file,
// its arguments (the name first) and environment, the seccomp filter it runs
// under (PortPermissionFilter), and the real port devices (RealPortDevices)
// that it finds stand-ins in place of.
struct ProgramLaunch {
    std::string name;
    std::string path;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<sock_filter> filter;
    std::vector<std::string> realPortDevices;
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

// What happened in the program's tree since it was last asked.
struct ProgramNews {
    // The program's own process ended, and whether processes it started
    // still run then (a daemon that went into the background, say).
    std::optional<ProgramEnd> programEnded;
    bool othersRun = false;
    // The real port devices that a process opened (its stand-in, that is:
    // without the port library), once for each open.
    std::vector<std::string> devicesOpened;
    // The last process of the tree has ended, and nothing of it runs.
    bool treeEnded = false;
};

// The user's program as a tree of processes under a keeper of its own
// (ProgramKeeper), which veldrin-sim starts: in its own user, mount and PID
// namespaces where the kernel allows them, in which its capabilities do not
// reach the host's, the real port devices are stand-ins that reach no
// hardware, and only the tree's own processes can be seen; otherwise with
// the keeper as a child subreaper, and Isolation() says what that leaves
// open. The run lasts until the tree's last process has ended. veldrin-sim
// is made not dumpable on the way, so that no process of the tree can trace
// it. A tree still running when this goes is killed, and one whose
// veldrin-sim is killed goes with its keeper. Toolkit-free: the caller
// watches EventDescriptor from its own event loop.
class ProgramProcess {
public:
    ProgramProcess() = default;
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Starts the keeper and through it the program; returns once the
    // program runs, or with why it could not, nothing then running.
    [[nodiscard]] std::optional<StartRefusal> Start(const ProgramLaunch& launch);

    // The one line that says what is not guaranteed when the kernel refused
    // the namespaces; none when the program has them.
    [[nodiscard]] const std::optional<std::string>& IsolationWarning() const { return warning_; }

    // Some process of the tree still runs.
    [[nodiscard]] bool Running() const { return keeper_ > 0; }
    // Readable while news waits (an epoll descriptor).
    [[nodiscard]] int EventDescriptor() const { return events_; }
    [[nodiscard]] ProgramNews TakeNews();
    // SIGTERM to every process of the tree, to ask it to end; SIGKILL ends
    // them all.
    void Signal(int signal) const;

private:
    // One try: the program started, or why not; `namespacesRefused` when
    // the kernel refused the namespaces, and the next try goes without them.
    std::optional<StartRefusal> Try(const ProgramLaunch& launch, bool ownNamespaces,
                                    bool& namespacesRefused);

    pid_t keeper_ = -1;
    bool ownNamespaces_ = false;
    int report_ = -1;  // the keeper's pipe
    int watches_ = -1; // inotify on the stand-ins
    int events_ = -1;  // epoll over both
    bool programEnded_ = false;
    std::map<int, std::string> watched_; // watch descriptor -> device path
    std::optional<std::string> warning_;
};

} // namespace veldrin::virtualport
