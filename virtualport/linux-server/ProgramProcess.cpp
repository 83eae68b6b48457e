/*
 * Starts a program under a keeper process, follows its run and passes signals to its process tree.
 * Start first tries a keeper with its own namespaces and falls back to a plain fork with a warning
 * if the kernel refuses them. Two pipes join the sides: one byte through the first lets the keeper
 * go on, and its messages come back through the second until that closes. After a successful
 * start, an epoll instance covers the message pipe and the inotify watches, and TakeNews drains
 * both without blocking. The keeper's process id stays set until its end has been reaped, by
 * TakeNews or the destructor.
 */
#include "virtualport/linux-server/ProgramProcess.h"

#include "virtualport/linux-server/PortPermissionFilter.h"
#include "virtualport/linux-server/ProcessTree.h"
#include "virtualport/linux-server/ProgramFile.h"
#include "virtualport/linux-server/ProgramKeeper.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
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

// The closing null is what execve needs to find the end of argv and envp. The pointers lead into
// the strings, which must outlive them unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// No closing null here: the size of this result is used as the device count, and a null would
// count as one device more.
std::vector<const char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<const char*> pointers;
    for (const auto& text : strings) {
        pointers.push_back(text.c_str());
    }
    return pointers;
}

StartRefusal SystemRefusal(const std::string& name, const char* call, int error) {
    return {"veldrin-sim: cannot start " + name + ": " + call + ": " + std::strerror(error) + "\n",
            1};
}

// ENOENT gives 127 and other errors 126, except that a refused filter is always 126.
StartRefusal RefusalOf(const ProgramLaunch& launch, KeeperStep step, int error) {
    const int status = error == ENOENT ? NotFoundStatus : NotExecutableStatus;
    const std::string start = "veldrin-sim: " + launch.name + ": ";
    switch (step) {
    case KeeperStep::Filter:
        return {"veldrin-sim: cannot start " + launch.name +
                    ": the kernel refused the seccomp filter that keeps it off the real I/O "
                    "ports (" +
                    std::strerror(error) +
                    "); a kernel built with CONFIG_SECCOMP_FILTER is needed\n",
                NotExecutableStatus};
    case KeeperStep::Shell:
        return {start + "/bin/sh, which runs a file without #!: " + std::strerror(error) + "\n",
                status};
    case KeeperStep::Exec:
    // Try deals with a Namespaces refusal itself, so in practice only Exec gets past this switch.
    case KeeperStep::Namespaces:
        break;
    }
    // The file is there (FindProgram saw it), so a missing file is the one
    // that runs it, as a shell says.
    if (error == ENOENT) {
        // For a script that starts with #!/opt/x where /opt/x is missing, the line names /opt/x as
        // a bad interpreter, and the status is 127.
        if (const auto interpreter = ProgramInterpreter(launch.path)) {
            return {start + *interpreter + ": bad interpreter: " + std::strerror(error) + "\n",
                    status};
        }
    }
    return {start + std::strerror(error) + "\n", status};
}

// Writes the whole text to a file of /proc; 0 or the errno.
int WriteProcFile(const std::string& path, const std::string& text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return errno;
    }
    // One write call for the whole text, since the kernel takes an id map in a single write and
    // refuses a second.
    const bool written =
        ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Kept before the close, which may change errno.
    const int error = errno;
    ::close(file);
    return written ? 0 : error;
}

// The user's own ids, the same inside the keeper's user namespace as
// outside: the one id an ordinary user may map. Its other groups show as
// the overflow group there, and still count for access.
int MapIds(pid_t keeper) {
    const std::string folder = "/proc/" + std::to_string(keeper);
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    // This must come first: without privileges the kernel refuses the gid_map until setgroups is
    // denied.
    if (const int error = WriteProcFile(folder + "/setgroups", "deny"); error != 0) {
        return error;
    }
    // For user 1000 the line is "1000 1000 1": inside id, outside id, and a range of one.
    if (const int error = WriteProcFile(folder + "/uid_map", uid + " " + uid + " 1"); error != 0) {
        return error;
    }
    return WriteProcFile(folder + "/gid_map", gid + " " + gid + " 1");
}

// The signals that veldrin-sim was started with ignored (nohup's SIGHUP,
// say), which the program inherits as a shell would start it; SIGPIPE and
// SIGXFSZ are veldrin-sim's own.
sigset_t SignalsIgnoredAtStart() {
    sigset_t ignored;
    sigemptyset(&ignored);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        // A null new action only reads the present one, so nothing changes in this process. Signal
        // numbers that sigaction refuses are left out.
        if (signal != SIGPIPE && signal != SIGXFSZ && ::sigaction(signal, nullptr, &action) == 0 &&
            action.sa_handler == SIG_IGN) {
            sigaddset(&ignored, signal);
        }
    }
    return ignored;
}

// Turns a wait status into either a signal or an exit status: a raw status of 9 is signal 9, one
// of 768 is exit status 3.
ProgramEnd EndOf(int status) {
    if (WIFSIGNALED(status)) {
        return {0, WTERMSIG(status)};
    }
    return {WEXITSTATUS(status), std::nullopt};
}

// The line that says what the run then does not guarantee.
std::string NamespaceWarning(const std::string& name, const std::string& step, int error) {
    return "veldrin-sim: the kernel gives " + name + " no namespaces of its own (" + step + ": " +
           std::strerror(error) +
           "), so nothing keeps a process of it that goes around the port library (a static or "
           "32-bit program, a raw open of a port's device, /dev/port or a debugger as root) off "
           "a real port it has the rights to\n";
}

// A message is far below the size up to which a pipe write is atomic, so it arrives whole or not
// at all. False therefore means the pipe's end or a read error.
bool ReadWhole(int descriptor, KeeperMessage& message) {
    ssize_t got = 0;
    do {
        got = ::read(descriptor, &message, sizeof message);
    } while (got < 0 && errno == EINTR);
    return got == sizeof message;
}

} // namespace

ProgramProcess::~ProgramProcess() {
    // Still set only if TakeNews has not seen the tree end. The kill comes before the wait, which
    // would otherwise block for as long as the program runs.
    if (keeper_ > 0) {
        Signal(SIGKILL);
        ::waitpid(keeper_, nullptr, __WALL);
    }
    for (const int descriptor : {report_, watches_, events_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

std::optional<StartRefusal> ProgramProcess::Start(const ProgramLaunch& launch) {
    // Made before the keeper, which inherits this descriptor and adds its watches to the same
    // instance. Non-blocking, so that TakeNews can read until nothing is left.
    watches_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watches_ < 0) {
        return SystemRefusal(launch.name, "inotify_init1", errno);
    }
    bool namespacesRefused = false;
    auto refusal = Try(launch, true, namespacesRefused);
    // No refusal is set in this case, just the flag. The second attempt clears it, and the warning
    // from the first stays.
    if (namespacesRefused) {
        refusal = Try(launch, false, namespacesRefused);
    }
    if (refusal) {
        return refusal;
    }
    events_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (const int descriptor : {report_, watches_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = descriptor;
        // If epoll_create1 failed, the first round stops here before epoll_ctl can replace its
        // errno. The program already runs by now; keeper_ is set, so the destructor ends it.
        if (events_ < 0 || ::epoll_ctl(events_, EPOLL_CTL_ADD, descriptor, &event) != 0) {
            return SystemRefusal(launch.name, "epoll", errno);
        }
    }
    return std::nullopt;
}

// Three outcomes: a refusal is final; nullopt with namespacesRefused set asks for another attempt
// without namespaces; nullopt without it means that the program runs and the members are set.
std::optional<StartRefusal> ProgramProcess::Try(const ProgramLaunch& launch, bool ownNamespaces,
                                                bool& namespacesRefused) {
    namespacesRefused = false;
    // Made before the clone: the keeper may not allocate.
    auto arguments = launch.arguments;
    auto argv = Pointers(arguments);
    std::vector<std::string> shellArguments{"/bin/sh", launch.path};
    // The program's own argv[0] gives way to its path: {"run", "a"} for /tmp/run becomes
    // {"/bin/sh", "/tmp/run", "a"}. With no arguments at all there is nothing to skip, and
    // stepping over the first would pass the end.
    shellArguments.insert(shellArguments.end(), arguments.begin() + (arguments.empty() ? 0 : 1),
                          arguments.end());
    auto shellArgv = Pointers(shellArguments);
    auto environment = launch.environment;
    auto envp = Pointers(environment);
    std::vector<std::string> standIns;
    for (std::size_t i = 0; i < launch.realPortDevices.size(); ++i) {
        // These names lie on the keeper's tmpfs, mounted over /proc for that moment; the real
        // /proc gets no such files.
        standIns.push_back("/proc/" + std::to_string(i));
    }
    const auto devices = Pointers(launch.realPortDevices);
    const auto standInPaths = Pointers(standIns);
    // One page, which the filler takes: the root, the filler and the stand-ins.
    const std::string standInMount =
        "size=1,mode=0755,nr_inodes=" + std::to_string(standIns.size() + 8);
    int go[2];
    int report[2];
    if (::pipe2(go, O_CLOEXEC) != 0) {
        return SystemRefusal(launch.name, "pipe", errno);
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(go[0]);
        ::close(go[1]);
        return SystemRefusal(launch.name, "pipe", error);
    }
    // The plan only borrows from the locals above. The keeper gets its own copy of this memory
    // with the clone, so the pointers stay good there after this function returns.
    KeeperPlan plan;
    plan.ownNamespaces = ownNamespaces;
    plan.go = go[0];
    plan.report = report[1];
    plan.goWriter = go[1];
    plan.reportReader = report[0];
    plan.watches = watches_;
    plan.devices = devices.data();
    plan.standIns = standInPaths.data();
    plan.deviceCount = ownNamespaces ? devices.size() : 0;
    plan.standInMount = standInMount.c_str();
    plan.path = launch.path.c_str();
    plan.argv = argv.data();
    plan.shellArgv = shellArgv.data();
    plan.envp = envp.data();
    plan.filter = &launch.filter;
    plan.ignored = SignalsIgnoredAtStart();
    // With no namespace flags, just SIGCHLD is passed and the clone is a plain fork.
    const long namespaces = ownNamespaces ? CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID : 0;
    // A fork, into the new namespaces at once: the keeper is the PID
    // namespace's init.
    const auto keeper = static_cast<pid_t>(
        ::syscall(SYS_clone, namespaces | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
    if (keeper == 0) {
        RunKeeper(plan);
    }
    // Saved before the closes can change it. The keeper's ends must be closed here: while this
    // process held the report pipe's writing end, the keeper's death would never show as the
    // pipe's end.
    const int cloneError = errno;
    ::close(go[0]);
    ::close(report[1]);
    // For failures before the go byte, while the keeper still waits and no program exists. With
    // namespaces the failure becomes a warning and a request to try again, without them a refusal.
    const auto giveUp = [&](const std::string& step, int error) -> std::optional<StartRefusal> {
        // A failed clone leaves -1 here, and kill with -1 would signal every process the user may
        // reach.
        if (keeper > 0) {
            ::kill(keeper, SIGKILL);
            ::waitpid(keeper, nullptr, __WALL);
        }
        ::close(go[1]);
        ::close(report[0]);
        if (!ownNamespaces) {
            return SystemRefusal(launch.name, step.c_str(), error);
        }
        namespacesRefused = true;
        warning_ = NamespaceWarning(launch.name, step, error);
        return std::nullopt;
    };
    if (keeper < 0) {
        return giveUp(ownNamespaces ? "unshare" : "fork", cloneError);
    }
    if (ownNamespaces) {
        // The ids must be mapped while the keeper waits: its mounts come right after the go byte,
        // and it also makes itself undumpable then, which takes its /proc files out of an ordinary
        // user's hands.
        if (const int error = MapIds(keeper); error != 0) {
            return giveUp("uid_map", error);
        }
    }
    // From now on no process of the program can trace veldrin-sim, which
    // holds what the program must not (root's capabilities, for one).
    ::prctl(PR_SET_DUMPABLE, 0);
    // The result can be ignored, since a keeper that has already gone shows as the pipe's end in
    // the loop below.
    static_cast<void>(::write(go[1], "g", 1));
    ::close(go[1]);
    // From inotify watch descriptor to the real device's path. A Watching message with value 0 and
    // detail 1 puts the first device under key 1.
    std::map<int, std::string> watched;
    for (;;) {
        KeeperMessage message;
        // The keeper ended without saying why. There is no errno to pass on, so ECHILD stands for
        // it.
        if (!ReadWhole(report[0], message)) {
            int status = 0;
            ::waitpid(keeper, &status, __WALL);
            ::close(report[0]);
            return SystemRefusal(launch.name, "its keeper", ECHILD);
        }
        if (message.kind == KeeperMessage::Kind::Watching) {
            watched[message.detail] =
                launch.realPortDevices.at(static_cast<std::size_t>(message.value));
            continue;
        }
        if (message.kind == KeeperMessage::Kind::Refused) {
            ::waitpid(keeper, nullptr, __WALL);
            const auto step = static_cast<KeeperStep>(message.value);
            // At this step the program has not been forked yet, so a second attempt cannot run it
            // twice.
            if (step == KeeperStep::Namespaces) {
                ::close(report[0]);
                namespacesRefused = true;
                warning_ = NamespaceWarning(launch.name, "mount", message.detail);
                return std::nullopt;
            }
            ::close(report[0]);
            return RefusalOf(launch, step, message.detail);
        }
        break; // Started
    }
    // The members are set only now, so a failed attempt leaves nothing for Signal or the
    // destructor to act on.
    keeper_ = keeper;
    ownNamespaces_ = ownNamespaces;
    // Blocking reads were right while waiting for the start; TakeNews needs a read that returns
    // once the pipe is empty.
    report_ = report[0];
    ::fcntl(report_, F_SETFL, O_NONBLOCK);
    watched_ = std::move(watched);
    return std::nullopt;
}

// Meant to be called again and again: each call returns what has come since the last, and an empty
// result is normal.
ProgramNews ProgramProcess::TakeNews() {
    ProgramNews news;
    alignas(inotify_event) std::array<char, 4096> events{};
    for (ssize_t got = 0;
         watches_ >= 0 && (got = ::read(watches_, events.data(), events.size())) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + offset);
            // Events vary in length, as a name of len bytes may follow the fixed part.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto found = watched_.find(event->wd);
            // Other events, such as a queue overflow with its descriptor of -1, match no entry and
            // are passed over. A device opened several times may be listed several times.
            if ((event->mask & IN_OPEN) != 0 && found != watched_.end()) {
                news.devicesOpened.push_back(found->second);
            }
        }
    }
    while (report_ >= 0) {
        KeeperMessage message;
        const ssize_t got = ::read(report_, &message, sizeof message);
        if (got == sizeof message) {
            if (message.kind == KeeperMessage::Kind::ProgramEnded) {
                // The program's own end is not the end of the run: processes it started may go on,
                // and treeEnded comes only with the pipe's end.
                news.programEnded = EndOf(message.value);
                news.othersRun = message.detail != 0;
                programEnded_ = true;
            }
            continue;
        }
        if (got == 0) {
            // The keeper's end: every process of the tree has ended.
            int status = 0;
            ::waitpid(keeper_, &status, __WALL);
            // The process id is free for reuse once reaped, so neither Signal nor the destructor
            // may use it again.
            keeper_ = -1;
            ::epoll_ctl(events_, EPOLL_CTL_DEL, report_, nullptr);
            ::close(report_);
            report_ = -1;
            // The flag lasts across calls, so an end reported earlier is not reported twice. A
            // keeper killed by signal 9 before any report gives a program ended by signal 9.
            if (!programEnded_) {
                // Killed with its keeper, as the kernel ends a PID
                // namespace's processes when its init goes.
                news.programEnded = ProgramEnd{0, WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL};
                programEnded_ = true;
            }
            news.treeEnded = true;
        }
        break;
    }
    return news;
}

void ProgramProcess::Signal(int signal) const {
    // Zero and negative ids mean whole groups of processes to kill, so they must not get through.
    if (keeper_ <= 0) {
        return;
    }
    if (signal == SIGKILL) {
        // In its PID namespace the keeper's end ends every process of the
        // tree at once; as a subreaper it has to see them killed first,
        // each generation coming to it as the one above goes.
        for (int round = 0; !ownNamespaces_ && round < 100; ++round) {
            // The list is read anew each round, because children forked during the last one may be
            // missing from it. The limit of 100 rounds keeps a tree that forks without pause from
            // holding this call forever.
            const auto running = RunningDescendants(keeper_);
            if (running.empty()) {
                break;
            }
            for (const pid_t process : running) {
                ::kill(process, SIGKILL);
            }
        }
        ::kill(keeper_, SIGKILL);
        // keeper_ stays set: the killed keeper is still to be reaped.
        return;
    }
    // Other signals go to the descendants and not to the keeper, which has to live on to report
    // their ends. The list is taken once, so a process forked meanwhile may miss the signal.
    for (const pid_t process : RunningDescendants(keeper_)) {
        ::kill(process, signal);
    }
}

} // namespace veldrin::virtualport
