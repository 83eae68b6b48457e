#pragma once

#include <linux/filter.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldrin::virtualport {

// The program's keeper: the process that veldrin-sim starts for the
// program's run, which starts the program and outlives every process of the
// program's tree. With namespaces of its own (a user, a mount and a PID
// namespace) it is the tree's init: every process the program leaves behind
// becomes its child, its end ends them all, and it lays the stand-ins over
// the real port devices before the program starts. Without them it is a
// child subreaper, which the orphans of the tree come to just the same.
//
// What it tells veldrin-sim, one message at a time through its pipe; the
// pipe's end (the keeper's) says that the last process of the tree has ended.
struct KeeperMessage {
    enum class Kind : std::int32_t {
        // The stand-in for device number `value` is watched as `detail`.
        Watching,
        // The program runs.
        Started,
        // The program could not be started: at step `value` (KeeperStep),
        // with errno `detail`. The keeper ends next.
        Refused,
        // The program's own process ended with wait status `value`; `detail`
        // is 1 while processes it started still run.
        ProgramEnded,
    };
    Kind kind = Kind::Started;
    std::int32_t value = 0;
    std::int32_t detail = 0;
};

enum class KeeperStep : std::int32_t {
    Namespaces, // the program's own namespaces could not be set up
    Filter,     // the kernel refused the seccomp filter
    Exec,       // execve failed
    Shell,      // a file without #! could not be run with /bin/sh
};

// All that the keeper and the program's process need, made before the fork:
// they make no allocation and take no lock of the C library, as another
// thread of veldrin-sim may hold one.
struct KeeperPlan {
    bool ownNamespaces = false; // cloned into new user, mount and PID namespaces
    int go = -1;                // one byte once veldrin-sim has mapped the user namespace's ids
    int report = -1;            // where the KeeperMessages go
    int goWriter = -1;          // veldrin-sim's ends of the two pipes, closed here first
    int reportReader = -1;
    int watches = -1; // the inotify instance that watches the stand-ins
    // The real port devices to lay a stand-in over, and the stand-ins' own
    // paths on the keeper's tmpfs, which it mounts over /proc for a moment.
    const char* const* devices = nullptr;
    const char* const* standIns = nullptr;
    std::size_t deviceCount = 0;
    const char* standInMount = nullptr; // the tmpfs's mount options
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* shellArgv = nullptr; // "/bin/sh", path, the arguments: for a file without #!
    char* const* envp = nullptr;
    const std::vector<sock_filter>* filter = nullptr;
    sigset_t ignored{}; // what veldrin-sim's caller had ignored: ignored by the program too
};

// Runs in the process cloned for the keeper, and never returns.
[[noreturn]] void RunKeeper(const KeeperPlan& plan);

} // namespace veldrin::virtualport
