// The ppdev device that the program opens: open() of the device name gives a
// link connection of its own, and every ppdev ioctl on it is relayed to the
// simulator as the program made it, its request code and its argument's
// bytes; the simulator's ppdev rules (virtualport/ppdev/PpdevPort) decide
// what the call does, what it answers and with which errno, and this side
// hands that back. Other files and other ioctls go to the C library
// untouched.
//
// What stays here is what only the calling process can do: reach the
// caller's memory (the argument's bytes go out and come back as the request
// code's own direction and size say, the ioctl encoding's, not a ppdev
// rule), set errno, keep the table of its descriptors (dup, fork and exec
// copy a descriptor where the simulator cannot see it), and answer an open()
// or a call that finds the simulator gone, when there is nobody to ask.

#include "virtualport/preload/Link.h"
#include "virtualport/preload/RealFunction.h"
#include "virtualport/preload/Settings.h"

#include <algorithm>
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

// The ppdev descriptors this process knows, by their socket's inode, so that
// a dup or an inherited copy is the same descriptor, each with whether it
// held the port at its last answer: then its register writes go without
// waiting. One lock serves all of them, as the kernel's ppdev takes one lock
// around every ioctl: a claim that waits for the port holds up the process's
// other ppdev calls.
struct Descriptors {
    std::mutex lock;
    std::unordered_map<ino_t, bool> held;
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
    return path != nullptr && !settings.socketPath.empty() && NamesDevice(settings.device, path);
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
    Known().held[status.st_ino] = false;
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

int Fail(int error) {
    errno = error;
    return -1;
}

// The register writes that the simulator never refuses on a descriptor that
// holds the port (see PpdevPort): they go without waiting for an answer, so
// the program writes as fast as it makes the calls.
bool IsRegisterWrite(std::uint32_t code) {
    return code == PPWDATA || code == PPWCONTROL || code == PPFCONTROL;
}

// Relays the ioctl and hands back its answer; `held` is the descriptor's
// entry in the table.
int Relay(int fd, bool& held, unsigned long code, void* argument) {
    Request request;
    // The kernel takes the request code as 32 bits.
    request.ioctl = static_cast<std::uint32_t>(code);
    request.argumentGiven = argument != nullptr;
    // No ppdev argument is larger than the message carries; a code that says
    // more is one the simulator does not know.
    const std::size_t size =
        std::min<std::size_t>(_IOC_SIZE(request.ioctl), request.argument.size());
    if (argument != nullptr && (_IOC_DIR(request.ioctl) & _IOC_WRITE) != 0) {
        std::memcpy(request.argument.data(), argument, size);
    }
    const bool unanswered = held && argument != nullptr && IsRegisterWrite(request.ioctl);
    request.operation = unanswered ? Operation::HeldWrite : Operation::Ioctl;
    request.timeNs = MonotonicNowNs();
    const auto reply = Exchange(fd, request);
    if (!reply) {
        return Fail(ENODEV); // the simulator ended: as a port that went away
    }
    if (unanswered) {
        return 0;
    }
    held = reply->held;
    if (reply->error != 0) {
        return Fail(reply->error);
    }
    if (argument != nullptr && (_IOC_DIR(request.ioctl) & _IOC_READ) != 0) {
        std::memcpy(argument, reply->argument.data(), size);
    }
    return 0;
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
    auto found = known.held.find(status.st_ino);
    if (found == known.held.end()) {
        if (!IsLinkSocket(fd)) {
            return std::nullopt;
        }
        // Inherited: its first answer says whether it holds the port.
        found = known.held.emplace(status.st_ino, false).first;
    }
    const int savedErrno = errno;
    const int result = Relay(fd, found->second, request, argument);
    if (result == 0) {
        errno = savedErrno;
    }
    return result;
}

void Forget(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) {
        const std::lock_guard guard(Known().lock);
        Known().held.erase(status.st_ino);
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
