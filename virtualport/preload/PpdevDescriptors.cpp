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
// copy a descriptor where the simulator cannot see it, see PpdevTable), and
// answer an open() or a call that finds the simulator gone, when there is
// nobody to ask. read() and write() on the descriptors are PlainTransfers'.

#include "virtualport/preload/Link.h"
#include "virtualport/preload/PpdevHandles.h"
#include "virtualport/preload/PpdevRelay.h"
#include "virtualport/preload/PpdevTable.h"
#include "virtualport/preload/RealFunction.h"
#include "virtualport/preload/Settings.h"
#include "virtualport/preload/SharedState.h"
#include "virtualport/preload/SignalsHeldOff.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

bool IsDevice(const char* path) {
    const Settings& settings = LinkSettings();
    return path != nullptr && !settings.socketPath.empty() && NamesDevice(settings.device, path);
}

int Fail(int error) {
    errno = error;
    return -1;
}

// Why a connection to the link could not be made, as open(2) says it: a
// program out of descriptors or memory hears so, as the kernel tells it;
// anything else means that veldrin-sim has gone, as a node with no port
// behind it.
int OpenError(int error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return error;
    case ENOBUFS:
        return ENOMEM;
    default:
        return ENXIO;
    }
}

// A new descriptor: a connection of its own, taken by the simulator before
// open() returns, so that one it has no room for fails here (ENFILE).
int OpenDevice(int flags) {
    const int savedErrno = errno;
    const int socket = ConnectLink(LinkSettings().socketPath.c_str(), (flags & O_CLOEXEC) != 0);
    if (socket < 0) {
        return Fail(OpenError(errno));
    }
    Request open;
    open.operation = Operation::Open;
    open.timeNs = MonotonicNowNs();
    const auto reply = Exchange(socket, open);
    struct stat status {};
    if (!reply || reply->error != 0 || !StatusOf(socket, status)) {
        CloseDescriptor(socket);
        return Fail(reply && reply->error != 0 ? reply->error : ENXIO);
    }
    if ((flags & O_NONBLOCK) != 0) {
        ::syscall(SYS_fcntl, socket, F_SETFL, O_NONBLOCK);
    }
    {
        const SignalsHeldOff held;
        RememberPpdev(socket, status.st_ino);
        // Its register calls are carried out here while it holds the port.
        static_cast<void>(Identify(socket));
    }
    MarkCandidate(socket);
    errno = savedErrno;
    return socket;
}

// The ppdev ioctl on a descriptor of ours; nullopt for any other descriptor.
// The argument's bytes go out and come back as the request code's own
// direction and size say, outside the lock: a bad pointer faults in the
// program's own call, never while the library holds the lock.
std::optional<int> PpdevIoctl(int fd, unsigned long code, void* argument) {
    const int savedErrno = errno;
    // A register call on a descriptor that holds the port, where veldrin-sim
    // shares the module's core: carried out here, with no round trip.
    if (IsCandidate(fd)) {
        if (const auto result = SharedRegisterIoctl(fd, code, argument)) {
            if (*result == 0) {
                errno = savedErrno;
            }
            return result;
        }
    }
    Request request;
    request.operation = Operation::Ioctl;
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
    const Relayed relayed = RelayOnPpdev(fd, request);
    if (!relayed.ppdev) {
        return std::nullopt;
    }
    if (!relayed.reply) {
        return Fail(ENODEV); // the simulator ended: as a port that went away
    }
    if (relayed.reply->error != 0) {
        return Fail(relayed.reply->error);
    }
    if (argument != nullptr && (_IOC_DIR(request.ioctl) & _IOC_READ) != 0) {
        std::memcpy(argument, relayed.reply->argument.data(), size);
    }
    errno = savedErrno;
    return 0;
}

// A duplicate of a candidate is one too.
int Duplicated(int from, int to) {
    if (to >= 0 && IsCandidate(from)) {
        MarkCandidate(to);
    }
    return to;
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

// A descriptor number given to another file is no longer ours. The table's
// entry goes when it is found stale: close takes no lock, so that a thread
// closes the descriptor that holds the port while another's claim waits.
int close(int fd) {
    veldrin::virtualport::ClearCandidate(fd);
    veldrin::virtualport::ForgetHandle(fd);
    static auto* real = RealFunction<int(int)>("close");
    return real(fd);
}

int dup(int fd) noexcept {
    static auto* real = RealFunction<int(int)>("dup");
    return veldrin::virtualport::Duplicated(fd, real(fd));
}

int dup2(int from, int to) noexcept {
    static auto* real = RealFunction<int(int, int)>("dup2");
    const int result = real(from, to);
    if (result >= 0 && from != to) {
        veldrin::virtualport::ClearCandidate(to);
        veldrin::virtualport::ForgetHandle(to);
    }
    return veldrin::virtualport::Duplicated(from, result);
}

int dup3(int from, int to, int flags) noexcept {
    static auto* real = RealFunction<int(int, int, int)>("dup3");
    const int result = real(from, to, flags);
    if (result >= 0) {
        veldrin::virtualport::ClearCandidate(to);
        veldrin::virtualport::ForgetHandle(to);
    }
    return veldrin::virtualport::Duplicated(from, result);
}

// fcntl(2) and its 64-bit name: F_DUPFD and F_DUPFD_CLOEXEC make duplicates.
// The argument is an int or a pointer by the command; both travel as one
// machine word, which the C library reads as the command says.
#define VELDRIN_FCNTL(name)                                                                        \
    int name(int fd, int command, ...) {                                                           \
        va_list arguments;                                                                         \
        va_start(arguments, command);                                                              \
        void* argument = va_arg(arguments, void*);                                                 \
        va_end(arguments);                                                                         \
        static auto* real = RealFunction<int(int, int, ...)>(#name);                               \
        const int result = real(fd, command, argument);                                            \
        return command == F_DUPFD || command == F_DUPFD_CLOEXEC                                    \
                   ? veldrin::virtualport::Duplicated(fd, result)                                  \
                   : result;                                                                       \
    }

VELDRIN_FCNTL(fcntl)
VELDRIN_FCNTL(fcntl64)

} // extern "C"
