#include "virtualport/linux-server/ProgramKeeper.h"

#include "virtualport/linux-server/PortDevices.h"
#include "virtualport/linux-server/PortPermissionFilter.h"
#include "virtualport/linux-server/ProgramFile.h"

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

using Kind = KeeperMessage::Kind;

void Tell(const KeeperPlan& plan, Kind kind, std::int32_t value, std::int32_t detail) {
    const KeeperMessage message{kind, value, detail};
    static_cast<void>(::write(plan.report, &message, sizeof message));
}

// What the program's process tells the keeper when it cannot become the program.
struct ExecFailure {
    KeeperStep step = KeeperStep::Exec;
    int error = 0;
};

// The stand-ins: empty files on a tmpfs of one page, which a filler takes
// whole, laid over the real port devices. Opening one succeeds and shows in
// the inotify watch; a write to it fails with ENOSPC and a ppdev ioctl with
// ENOTTY; it reaches no hardware. The tmpfs is mounted over /proc, which the
// PID namespace's own proc covers next, and let go once the stand-ins are
// laid: they keep it. Returns 0 or the errno of the step that failed.
int LayStandIns(const KeeperPlan& plan) {
    if (plan.deviceCount == 0) {
        return 0;
    }
    if (::mount("veldrin-port", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                plan.standInMount) != 0) {
        return errno;
    }
    const int filler = ::open("/proc/filler", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (filler < 0) {
        return errno;
    }
    std::array<char, 4096> zeros{};
    while (::write(filler, zeros.data(), zeros.size()) > 0) {
    }
    const int filled = errno;
    ::close(filler);
    if (filled != ENOSPC) {
        return filled;
    }
    for (std::size_t i = 0; i < plan.deviceCount; ++i) {
        const int standIn = ::open(plan.standIns[i], O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
        if (standIn < 0 || ::fchmod(standIn, 0666) != 0) {
            return errno;
        }
        ::close(standIn);
        const int watch = ::inotify_add_watch(plan.watches, plan.standIns[i], IN_OPEN);
        if (watch < 0) {
            return errno;
        }
        Tell(plan, Kind::Watching, static_cast<std::int32_t>(i), watch);
        // A node that went meanwhile, or one in a folder this user cannot
        // enter, is out of the program's reach anyway.
        if (::mount(plan.standIns[i], plan.devices[i], nullptr, MS_BIND, nullptr) != 0 &&
            errno != ENOENT && errno != EACCES) {
            return errno;
        }
    }
    return ::umount2("/proc", MNT_DETACH) == 0 ? 0 : errno;
}

// Makes the tree at `path` read-only in this mount namespace, where it is
// there at all.
int MakeReadOnly(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0) {
        return 0;
    }
    if (::mount(path, path, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return errno;
    }
    mount_attr attributes{};
    attributes.attr_set = MOUNT_ATTR_RDONLY;
    if (::mount_setattr(AT_FDCWD, path, AT_RECURSIVE, &attributes, sizeof attributes) == 0) {
        return 0;
    }
    if (errno != ENOSYS) {
        return errno;
    }
    // A kernel before 5.12: the top mount alone, keeping the flags that the
    // namespace's owner may not drop.
    struct statvfs flags {};
    ::statvfs(path, &flags);
    unsigned long kept = MS_BIND | MS_REMOUNT | MS_RDONLY;
    kept |= (flags.f_flag & ST_NOSUID) != 0 ? MS_NOSUID : 0;
    kept |= (flags.f_flag & ST_NODEV) != 0 ? MS_NODEV : 0;
    kept |= (flags.f_flag & ST_NOEXEC) != 0 ? MS_NOEXEC : 0;
    return ::mount(nullptr, path, nullptr, kept, nullptr) == 0 ? 0 : errno;
}

// The PID namespace's own /proc, which lists the tree's processes alone, so
// no other process of the user can be reached through it (its root, its
// memory); then the kernel's settings and sysfs read-only, which a root
// program could otherwise change by owning them.
int SealProcAndSys() {
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return errno;
    }
    for (const char* path : {"/proc/sys", "/proc/sysrq-trigger", "/sys"}) {
        if (const int error = MakeReadOnly(path); error != 0) {
            return error;
        }
    }
    return 0;
}

// Closes the descriptors the program would inherit that reach past the
// stand-ins: a folder opened outside the mount namespace leads to the real
// devices below it, and a real port device is one.
void CloseWaysAround() {
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(dirent64) std::array<char, 4096> entries{};
    for (;;) {
        const ssize_t got = ::getdents64(folder, entries.data(), entries.size());
        if (got <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + offset);
            offset += entry->d_reclen;
            int fd = 0;
            for (const char* digit = entry->d_name; *digit >= '0' && *digit <= '9'; ++digit) {
                fd = fd * 10 + (*digit - '0');
            }
            struct stat status {};
            const int flags = ::fcntl(fd, F_GETFD);
            if (fd <= STDERR_FILENO || fd == folder || flags < 0 || (flags & FD_CLOEXEC) != 0 ||
                ::fstat(fd, &status) != 0) {
                continue;
            }
            if (S_ISDIR(status.st_mode) ||
                (S_ISCHR(status.st_mode) && IsRealPortDevice(status.st_rdev))) {
                ::close(fd);
            }
        }
    }
    ::close(folder);
}

// In the program's process, forked by the keeper: the signals as
// veldrin-sim's caller gave them, the filter, then the program.
[[noreturn]] void BecomeProgram(const KeeperPlan& plan, int failures) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        action.sa_handler = sigismember(&plan.ignored, signal) == 1 ? SIG_IGN : SIG_DFL;
        ::sigaction(signal, &action, nullptr);
    }
    // A keeper that is killed takes the program with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (plan.ownNamespaces) {
        CloseWaysAround();
    }
    ExecFailure failure;
    if (const int error = InstallFilter(*plan.filter); error != 0) {
        failure = {KeeperStep::Filter, error};
    } else {
        ::execve(plan.path, plan.argv, plan.envp);
        failure = {KeeperStep::Exec, errno};
        if (errno == ENOEXEC) {
            // No #! and no known format: a script for the shell, as env,
            // timeout and the shells themselves run it.
            ::execve(plan.shellArgv[0], plan.shellArgv, plan.envp);
            failure = {KeeperStep::Shell, errno};
        }
    }
    static_cast<void>(::write(failures, &failure, sizeof failure));
    ::_exit(failure.error == ENOENT ? NotFoundStatus : NotExecutableStatus);
}

// Reaps every child that has ended; whether any still runs.
bool OthersRun() {
    for (;;) {
        const pid_t ended = ::waitpid(-1, nullptr, WNOHANG | __WALL);
        if (ended <= 0) {
            return ended == 0;
        }
    }
}

} // namespace

void RunKeeper(const KeeperPlan& plan) {
    // Nothing of veldrin-sim's handlers here. The closing signals are
    // veldrin-sim's to take: a Ctrl+C on the terminal reaches this process
    // too, and as a subreaper it must outlive the program's.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        action.sa_handler = signal == SIGPIPE || signal == SIGTERM || signal == SIGINT ||
                                    signal == SIGHUP || signal == SIGQUIT
                                ? SIG_IGN
                                : SIG_DFL;
        ::sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A veldrin-sim that is killed takes the keeper with it, and with the
    // keeper, in its PID namespace, every process of the program; one that
    // went before this took hold closed the pipe, whose end the read finds.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(plan.goWriter);
    ::close(plan.reportReader);
    char go = 0;
    ssize_t got = 0;
    do {
        got = ::read(plan.go, &go, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) {
        ::_exit(1); // veldrin-sim went before it could map the ids
    }
    // Out of the program's reach: a process that is not dumpable can be
    // traced only with CAP_SYS_PTRACE in veldrin-sim's own user namespace.
    ::prctl(PR_SET_DUMPABLE, 0);
    if (plan.ownNamespaces) {
        int error = LayStandIns(plan);
        if (error == 0) {
            error = SealProcAndSys();
        }
        if (error != 0) {
            Tell(plan, Kind::Refused, static_cast<std::int32_t>(KeeperStep::Namespaces), error);
            ::_exit(1);
        }
    } else {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    int failures[2];
    if (::pipe2(failures, O_CLOEXEC) != 0) {
        Tell(plan, Kind::Refused, static_cast<std::int32_t>(KeeperStep::Exec), errno);
        ::_exit(1);
    }
    const pid_t program = ::_Fork();
    if (program == 0) {
        ::close(failures[0]);
        BecomeProgram(plan, failures[1]);
    }
    ::close(failures[1]);
    if (program < 0) {
        Tell(plan, Kind::Refused, static_cast<std::int32_t>(KeeperStep::Exec), errno);
        ::_exit(1);
    }
    // The pipe closes at the exec; a failure comes before that.
    ExecFailure failure;
    do {
        got = ::read(failures[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(failures[0]);
    if (got == sizeof failure) {
        ::waitpid(program, nullptr, 0);
        Tell(plan, Kind::Refused, static_cast<std::int32_t>(failure.step), failure.error);
        ::_exit(1);
    }
    Tell(plan, Kind::Started, 0, 0);
    // Every process of the tree ends up a child of this one; the run lasts
    // until the last has ended.
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, __WALL);
        if (ended < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (ended == program) {
            Tell(plan, Kind::ProgramEnded, status, OthersRun() ? 1 : 0);
        }
    }
    ::_exit(0);
}

} // namespace veldrin::virtualport
