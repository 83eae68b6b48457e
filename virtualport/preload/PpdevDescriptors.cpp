// The ppdev device that the program opens: open() of the device name gives a
// link connection of its own, and every ppdev ioctl on it becomes a request
// that the simulator answers as the kernel's ppdev driver would. Other files
// and other ioctls go to the C library untouched.

#include "virtualport/preload/Link.h"
#include "virtualport/preload/RealFunction.h"
#include "virtualport/preload/Settings.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>

namespace veldrin::virtualport {

namespace {

// The 32- and 64-bit forms of PPSETTIME and PPGETTIME, which carry a struct
// timeval as two 32- or two 64-bit numbers; a 64-bit program's own
// PPSETTIME is the 64-bit form.
constexpr unsigned long SetTime32 = _IOW(PP_IOCTL, 0x96, std::int32_t[2]);
constexpr unsigned long SetTime64 = _IOW(PP_IOCTL, 0x96, std::int64_t[2]);
constexpr unsigned long GetTime32 = _IOR(PP_IOCTL, 0x95, std::int32_t[2]);
constexpr unsigned long GetTime64 = _IOR(PP_IOCTL, 0x95, std::int64_t[2]);

// The ppdev descriptors this process knows, by their socket's inode, so that
// a dup or an inherited copy is the same descriptor. Whether it holds the
// port is kept here too: a write is only sent once it does. One lock serves
// all of them, as the kernel's ppdev takes one lock around every ioctl: a
// claim that waits for the port holds up the process's other ppdev calls.
struct Descriptors {
    std::mutex lock;
    std::unordered_map<ino_t, bool> claimed;
};

Descriptors& Known() {
    // The process's one table: the interposed functions get no argument to
    // carry it in. Made on first use, never destroyed, so that a call during
    // the program's exit still finds it.
    static auto* descriptors = new Descriptors;
    return *descriptors;
}

void LockAroundFork() {
    // A child forked while another thread waits for the port starts with
    // the table unlocked.
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork([] { Known().lock.lock(); }, [] { Known().lock.unlock(); },
                       [] { Known().lock.unlock(); });
    });
}

bool IsDevice(const char* path) {
    const Settings& settings = LinkSettings();
    return path != nullptr && !settings.socketPath.empty() && settings.device == path;
}

int OpenDevice(int flags) {
    LockAroundFork();
    const int socket = ConnectLink(LinkSettings().socketPath.c_str(), (flags & O_CLOEXEC) != 0);
    if (socket < 0) {
        // veldrin-sim has gone: as a node with no port behind it.
        errno = ENXIO;
        return -1;
    }
    if ((flags & O_NONBLOCK) != 0) {
        ::fcntl(socket, F_SETFL, O_NONBLOCK);
    }
    struct stat status {};
    ::fstat(socket, &status);
    const std::lock_guard guard(Known().lock);
    Known().claimed[status.st_ino] = false;
    return socket;
}

// Whether the socket is connected to the simulator's link: a descriptor this
// process inherited, across fork or exec.
bool IsLinkSocket(int fd) {
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sun_family != AF_UNIX) {
        return false;
    }
    peer.sun_path[sizeof peer.sun_path - 1] = '\0';
    return LinkSettings().socketPath == peer.sun_path;
}

// Copies the ioctl's argument in or out, or fails with EFAULT as the
// kernel's copy does for a null pointer.
template <typename Value> bool CopyIn(const void* argument, Value& value) {
    if (argument == nullptr) {
        return false;
    }
    std::memcpy(&value, argument, sizeof value);
    return true;
}

template <typename Value> bool CopyOut(void* argument, const Value& value) {
    if (argument == nullptr) {
        return false;
    }
    std::memcpy(argument, &value, sizeof value);
    return true;
}

int Fail(int error) {
    errno = error;
    return -1;
}

class Call {
public:
    Call(int fd, bool& claimed) : fd_(fd), claimed_(claimed) {}

    int Perform(unsigned long request, void* argument);

private:
    // Sends the request; its reply's value, or -1 with errno set.
    std::optional<Reply> Ask(Operation operation, std::int32_t argument = 0,
                             std::int64_t argument2 = 0) {
        Request request;
        request.operation = operation;
        request.argument = argument;
        request.argument2 = argument2;
        request.timeNs = MonotonicNowNs();
        return Send(request);
    }

    std::optional<Reply> Send(const Request& request) {
        auto reply = Exchange(fd_, request);
        if (!reply) {
            errno = ENODEV; // the simulator ended: as a port that went away
            return std::nullopt;
        }
        if (reply->error != 0) {
            errno = reply->error;
            return std::nullopt;
        }
        return reply;
    }

    int Done(const std::optional<Reply>& reply) { return reply ? 0 : -1; }

    int AskWithInt(Operation operation, const void* argument) {
        int value = 0;
        if (!CopyIn(argument, value)) {
            return Fail(EFAULT);
        }
        return Done(Ask(operation, value));
    }

    template <typename Value> int AskForValue(Operation operation, void* argument) {
        const auto reply = Ask(operation);
        if (!reply) {
            return -1;
        }
        return CopyOut(argument, static_cast<Value>(reply->value)) ? 0 : Fail(EFAULT);
    }

    // The writes need the port, as in the kernel; held, they cannot fail, so
    // the program does not wait for them.
    int Write(Operation operation, std::uint8_t value, std::uint8_t mask = 0) {
        if (!claimed_) {
            return Fail(EINVAL);
        }
        Request request;
        request.operation = operation;
        request.value = value;
        request.mask = mask;
        request.timeNs = MonotonicNowNs();
        return Done(Send(request));
    }

    template <typename Number> int SetTime(const void* argument) {
        Number time[2] = {};
        if (!CopyIn(argument, time)) {
            return Fail(EFAULT);
        }
        if (time[0] < 0 || time[1] < 0 || time[0] > INT32_MAX) {
            return Fail(EINVAL);
        }
        return Done(Ask(Operation::SetTime, static_cast<std::int32_t>(time[0]), time[1]));
    }

    template <typename Number> int GetTime(void* argument) {
        const auto reply = Ask(Operation::GetTime);
        if (!reply) {
            return -1;
        }
        const Number time[2] = {static_cast<Number>(reply->value),
                                static_cast<Number>(reply->value2)};
        return CopyOut(argument, time) ? 0 : Fail(EFAULT);
    }

    int fd_;
    bool& claimed_;
};

int Call::Perform(unsigned long request, void* argument) {
    switch (request) {
    case PPCLAIM:
        if (!Ask(Operation::Claim)) {
            return -1;
        }
        claimed_ = true;
        return 0;
    case PPRELEASE:
        if (!Ask(Operation::Release)) {
            return -1;
        }
        claimed_ = false;
        return 0;
    case PPYIELD:
        return Done(Ask(Operation::Yield));
    case PPEXCL:
        return Done(Ask(Operation::Exclusive));
    case PPWDATA:
    case PPWCONTROL: {
        std::uint8_t value = 0;
        if (!CopyIn(argument, value)) {
            return Fail(EFAULT);
        }
        return Write(request == PPWDATA ? Operation::WriteData : Operation::WriteControl, value);
    }
    case PPFCONTROL: {
        ppdev_frob_struct frob{};
        if (!CopyIn(argument, frob)) {
            return Fail(EFAULT);
        }
        return Write(Operation::FrobControl, frob.val, frob.mask);
    }
    case PPRDATA:
        return AskForValue<std::uint8_t>(Operation::ReadData, argument);
    case PPRCONTROL:
        return AskForValue<std::uint8_t>(Operation::ReadControl, argument);
    case PPRSTATUS:
        return AskForValue<std::uint8_t>(Operation::ReadStatus, argument);
    case PPDATADIR:
        return AskWithInt(Operation::DataDirection, argument);
    case PPNEGOT:
        return AskWithInt(Operation::Negotiate, argument);
    case PPSETMODE:
        return AskWithInt(Operation::SetMode, argument);
    case PPSETPHASE:
        return AskWithInt(Operation::SetPhase, argument);
    case PPSETFLAGS:
        return AskWithInt(Operation::SetFlags, argument);
    case PPGETMODE:
        return AskForValue<int>(Operation::GetMode, argument);
    case PPGETPHASE:
        return AskForValue<int>(Operation::GetPhase, argument);
    case PPGETFLAGS:
        return AskForValue<int>(Operation::GetFlags, argument);
    case PPGETMODES:
        return AskForValue<unsigned int>(Operation::GetModes, argument);
    case PPCLRIRQ:
        return AskForValue<int>(Operation::ClearInterrupt, argument);
    case PPWCTLONIRQ: {
        std::uint8_t value = 0;
        if (!CopyIn(argument, value)) {
            return Fail(EFAULT);
        }
        return Done(Ask(Operation::WriteControlOnInterrupt, value));
    }
    case SetTime32:
        return SetTime<std::int32_t>(argument);
    case SetTime64:
        return SetTime<std::int64_t>(argument);
    case GetTime32:
        return GetTime<std::int32_t>(argument);
    case GetTime64:
        return GetTime<std::int64_t>(argument);
    default:
        // The kernel's ppdev refuses every other request, the obsolete
        // status, ECR and FIFO ones included, before a claim and after.
        return Fail(EINVAL);
    }
}

// The ppdev ioctl on a descriptor of ours; nullopt for any other descriptor.
std::optional<int> PpdevIoctl(int fd, unsigned long request, void* argument) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return std::nullopt;
    }
    LockAroundFork();
    Descriptors& known = Known();
    const std::lock_guard guard(known.lock);
    auto found = known.claimed.find(status.st_ino);
    if (found == known.claimed.end()) {
        if (!IsLinkSocket(fd)) {
            return std::nullopt;
        }
        Request state;
        state.operation = Operation::State;
        const auto reply = Exchange(fd, state);
        found = known.claimed.emplace(status.st_ino, reply && reply->value != 0).first;
    }
    const int savedErrno = errno;
    const int result = Call(fd, found->second).Perform(request, argument);
    if (result == 0) {
        errno = savedErrno;
    }
    return result;
}

void Forget(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) {
        const std::lock_guard guard(Known().lock);
        Known().claimed.erase(status.st_ino);
    }
}

int ModeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, int) : 0;
}

} // namespace

} // namespace veldrin::virtualport

using veldrin::virtualport::IsDevice;
using veldrin::virtualport::OpenDevice;
using veldrin::virtualport::RealFunction;

extern "C" {

// open(2) and its kin: the mode argument is there only with O_CREAT or
// O_TMPFILE, and is read only then.
#define VELDRIN_MODE_OF(flags)                                                                     \
    va_list arguments;                                                                             \
    va_start(arguments, flags);                                                                    \
    const int mode = veldrin::virtualport::ModeArgument(flags, arguments);                         \
    va_end(arguments)

int open(const char* path, int flags, ...) {
    static auto* real = RealFunction<int(const char*, int, ...)>("open");
    VELDRIN_MODE_OF(flags);
    return IsDevice(path) ? OpenDevice(flags) : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static auto* real = RealFunction<int(const char*, int, ...)>("open64");
    VELDRIN_MODE_OF(flags);
    return IsDevice(path) ? OpenDevice(flags) : real(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    static auto* real = RealFunction<int(int, const char*, int, ...)>("openat");
    VELDRIN_MODE_OF(flags);
    return IsDevice(path) ? OpenDevice(flags) : real(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    static auto* real = RealFunction<int(int, const char*, int, ...)>("openat64");
    VELDRIN_MODE_OF(flags);
    return IsDevice(path) ? OpenDevice(flags) : real(directory, path, flags, mode);
}

// The checked forms that _FORTIFY_SOURCE builds call instead.
int __open_2(const char* path, int flags) {
    static auto* real = RealFunction<int(const char*, int)>("__open_2");
    return IsDevice(path) ? OpenDevice(flags) : real(path, flags);
}

int __open64_2(const char* path, int flags) {
    static auto* real = RealFunction<int(const char*, int)>("__open64_2");
    return IsDevice(path) ? OpenDevice(flags) : real(path, flags);
}

int __openat_2(int directory, const char* path, int flags) {
    static auto* real = RealFunction<int(int, const char*, int)>("__openat_2");
    return IsDevice(path) ? OpenDevice(flags) : real(directory, path, flags);
}

int __openat64_2(int directory, const char* path, int flags) {
    static auto* real = RealFunction<int(int, const char*, int)>("__openat64_2");
    return IsDevice(path) ? OpenDevice(flags) : real(directory, path, flags);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (_IOC_TYPE(request) == PP_IOCTL &&
        !veldrin::virtualport::LinkSettings().socketPath.empty()) {
        if (const auto result = veldrin::virtualport::PpdevIoctl(fd, request, argument)) {
            return *result;
        }
    }
    static auto* real = RealFunction<int(int, unsigned long, ...)>("ioctl");
    return real(fd, request, argument);
}

// A descriptor number given to another file is no longer ours.
int close(int fd) {
    veldrin::virtualport::Forget(fd);
    static auto* real = RealFunction<int(int)>("close");
    return real(fd);
}

int dup2(int from, int to) noexcept {
    if (from != to) {
        veldrin::virtualport::Forget(to);
    }
    static auto* real = RealFunction<int(int, int)>("dup2");
    return real(from, to);
}

int dup3(int from, int to, int flags) noexcept {
    veldrin::virtualport::Forget(to);
    static auto* real = RealFunction<int(int, int, int)>("dup3");
    return real(from, to, flags);
}

} // extern "C"
