// read() and write() and their kin on the program's ppdev descriptors, which
// are sockets of the link here and would otherwise put the program's bytes
// onto it (where a write of a request's size would pass for one) or wait
// for ever on a reply nobody sends. The kernel's ppdev answers them as
// printer transfers; the simulator's ppdev rules give its answers (Read and
// Write carry the count alone, see PpdevPort), and no byte of the program's
// crosses the link. The socket calls are refused as on a device that is no
// socket. Every other file goes to the C library after one look into memory
// (PpdevTable's candidates).
//
// Left to the C library: a descriptor the library never saw made (one that
// came over a socket, or from a raw system call), stdio on a FILE opened
// from the descriptor (the C library writes it from inside), and
// sendfile and splice.

#include "virtualport/preload/PpdevRelay.h"
#include "virtualport/preload/PpdevTable.h"
#include "virtualport/preload/RealFunction.h"
#include "virtualport/preload/Settings.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

bool MayBePpdev(int fd) {
    return IsCandidate(fd) && !LinkSettings().socketPath.empty();
}

// The transfer on one of the process's ppdev descriptors; nullopt for any
// other file.
std::optional<ssize_t> Transfer(int fd, Operation operation, std::uint64_t count) {
    if (!MayBePpdev(fd)) {
        return std::nullopt;
    }
    const int savedErrno = errno;
    Request request;
    request.operation = operation;
    SetTransferCount(request, count);
    const Relayed relayed = RelayOnPpdev(fd, request);
    if (!relayed.ppdev) {
        ClearCandidate(fd); // another file took the number
        errno = savedErrno;
        return std::nullopt;
    }
    if (!relayed.reply || relayed.reply->error != 0) {
        errno = relayed.reply ? relayed.reply->error : ENODEV;
        return -1;
    }
    errno = savedErrno;
    return 0;
}

// The kernel reaches the device's read or write once for each part of a
// vector; a vector of no bytes at all never reaches it.
std::optional<ssize_t> VectorTransfer(int fd, Operation operation, const iovec* parts, int count) {
    if (!MayBePpdev(fd)) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (int i = 0; parts != nullptr && i < count; ++i) {
        total += parts[i].iov_len;
    }
    if (total == 0 && IsPpdevDescriptor(fd)) {
        return 0;
    }
    return Transfer(fd, operation, total);
}

// A socket call on one of the descriptors: the device is no socket.
bool RefusedAsNoSocket(int fd) {
    if (!MayBePpdev(fd) || !IsPpdevDescriptor(fd)) {
        return false;
    }
    errno = ENOTSOCK;
    return true;
}

} // namespace

} // namespace veldrin::virtualport

namespace vp = veldrin::virtualport;
using vp::Operation;

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    if (const auto done = vp::Transfer(fd, Operation::Read, count)) {
        return *done;
    }
    static auto* real = vp::RealFunction<ssize_t(int, void*, size_t)>("read");
    return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (const auto done = vp::Transfer(fd, Operation::Write, count)) {
        return *done;
    }
    static auto* real = vp::RealFunction<ssize_t(int, const void*, size_t)>("write");
    return real(fd, buffer, count);
}

// The device's read and write take no offset: pread and pwrite are read and write.
#define VELDRIN_PREAD(NAME, OFFSET)                                                                \
    ssize_t NAME(int fd, void* buffer, size_t count, OFFSET offset) {                              \
        if (const auto done = vp::Transfer(fd, Operation::Read, count)) {                          \
            return *done;                                                                          \
        }                                                                                          \
        static auto* real = vp::RealFunction<ssize_t(int, void*, size_t, OFFSET)>(#NAME);          \
        return real(fd, buffer, count, offset);                                                    \
    }
#define VELDRIN_PWRITE(NAME, OFFSET)                                                               \
    ssize_t NAME(int fd, const void* buffer, size_t count, OFFSET offset) {                        \
        if (const auto done = vp::Transfer(fd, Operation::Write, count)) {                         \
            return *done;                                                                          \
        }                                                                                          \
        static auto* real = vp::RealFunction<ssize_t(int, const void*, size_t, OFFSET)>(#NAME);    \
        return real(fd, buffer, count, offset);                                                    \
    }
VELDRIN_PREAD(pread, off_t)
VELDRIN_PREAD(pread64, off64_t)
VELDRIN_PWRITE(pwrite, off_t)
VELDRIN_PWRITE(pwrite64, off64_t)

ssize_t readv(int fd, const iovec* parts, int count) {
    if (const auto done = vp::VectorTransfer(fd, Operation::Read, parts, count)) {
        return *done;
    }
    static auto* real = vp::RealFunction<ssize_t(int, const iovec*, int)>("readv");
    return real(fd, parts, count);
}

ssize_t writev(int fd, const iovec* parts, int count) {
    if (const auto done = vp::VectorTransfer(fd, Operation::Write, parts, count)) {
        return *done;
    }
    static auto* real = vp::RealFunction<ssize_t(int, const iovec*, int)>("writev");
    return real(fd, parts, count);
}

#define VELDRIN_VECTOR(NAME, OPERATION, OFFSET)                                                    \
    ssize_t NAME(int fd, const iovec* parts, int count, OFFSET offset) {                           \
        if (const auto done = vp::VectorTransfer(fd, OPERATION, parts, count)) {                   \
            return *done;                                                                          \
        }                                                                                          \
        static auto* real = vp::RealFunction<ssize_t(int, const iovec*, int, OFFSET)>(#NAME);      \
        return real(fd, parts, count, offset);                                                     \
    }
#define VELDRIN_VECTOR2(NAME, OPERATION, OFFSET)                                                   \
    ssize_t NAME(int fd, const iovec* parts, int count, OFFSET offset, int flags) {                \
        if (const auto done = vp::VectorTransfer(fd, OPERATION, parts, count)) {                   \
            return *done;                                                                          \
        }                                                                                          \
        static auto* real = vp::RealFunction<ssize_t(int, const iovec*, int, OFFSET, int)>(#NAME); \
        return real(fd, parts, count, offset, flags);                                              \
    }
VELDRIN_VECTOR(preadv, Operation::Read, off_t)
VELDRIN_VECTOR(preadv64, Operation::Read, off64_t)
VELDRIN_VECTOR(pwritev, Operation::Write, off_t)
VELDRIN_VECTOR(pwritev64, Operation::Write, off64_t)
VELDRIN_VECTOR2(preadv2, Operation::Read, off_t)
VELDRIN_VECTOR2(preadv64v2, Operation::Read, off64_t)
VELDRIN_VECTOR2(pwritev2, Operation::Write, off_t)
VELDRIN_VECTOR2(pwritev64v2, Operation::Write, off64_t)

// The checked forms that _FORTIFY_SOURCE builds call instead.
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
    if (const auto done = vp::Transfer(fd, Operation::Read, count)) {
        return *done;
    }
    static auto* real = vp::RealFunction<ssize_t(int, void*, size_t, size_t)>("__read_chk");
    return real(fd, buffer, count, size);
}

#define VELDRIN_PREAD_CHK(NAME, OFFSET)                                                            \
    ssize_t NAME(int fd, void* buffer, size_t count, OFFSET offset, size_t size) {                 \
        if (const auto done = vp::Transfer(fd, Operation::Read, count)) {                          \
            return *done;                                                                          \
        }                                                                                          \
        static auto* real = vp::RealFunction<ssize_t(int, void*, size_t, OFFSET, size_t)>(#NAME);  \
        return real(fd, buffer, count, offset, size);                                              \
    }
VELDRIN_PREAD_CHK(__pread_chk, off_t)
VELDRIN_PREAD_CHK(__pread64_chk, off64_t)

// The socket calls.
ssize_t send(int fd, const void* buffer, size_t count, int flags) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<ssize_t(int, const void*, size_t, int)>("send");
    return real(fd, buffer, count, flags);
}

ssize_t sendto(int fd, const void* buffer, size_t count, int flags, const sockaddr* to,
               socklen_t length) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real =
        vp::RealFunction<ssize_t(int, const void*, size_t, int, const sockaddr*, socklen_t)>(
            "sendto");
    return real(fd, buffer, count, flags, to, length);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<ssize_t(int, const msghdr*, int)>("sendmsg");
    return real(fd, message, flags);
}

int sendmmsg(int fd, mmsghdr* messages, unsigned int count, int flags) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<int(int, mmsghdr*, unsigned int, int)>("sendmmsg");
    return real(fd, messages, count, flags);
}

ssize_t recv(int fd, void* buffer, size_t count, int flags) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<ssize_t(int, void*, size_t, int)>("recv");
    return real(fd, buffer, count, flags);
}

ssize_t __recv_chk(int fd, void* buffer, size_t count, size_t size, int flags) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<ssize_t(int, void*, size_t, size_t, int)>("__recv_chk");
    return real(fd, buffer, count, size, flags);
}

ssize_t recvfrom(int fd, void* buffer, size_t count, int flags, sockaddr* from, socklen_t* length) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real =
        vp::RealFunction<ssize_t(int, void*, size_t, int, sockaddr*, socklen_t*)>("recvfrom");
    return real(fd, buffer, count, flags, from, length);
}

ssize_t __recvfrom_chk(int fd, void* buffer, size_t count, size_t size, int flags, sockaddr* from,
                       socklen_t* length) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real =
        vp::RealFunction<ssize_t(int, void*, size_t, size_t, int, sockaddr*, socklen_t*)>(
            "__recvfrom_chk");
    return real(fd, buffer, count, size, flags, from, length);
}

ssize_t recvmsg(int fd, msghdr* message, int flags) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<ssize_t(int, msghdr*, int)>("recvmsg");
    return real(fd, message, flags);
}

int recvmmsg(int fd, mmsghdr* messages, unsigned int count, int flags, timespec* timeout) {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real =
        vp::RealFunction<int(int, mmsghdr*, unsigned int, int, timespec*)>("recvmmsg");
    return real(fd, messages, count, flags, timeout);
}

int shutdown(int fd, int how) noexcept {
    if (vp::RefusedAsNoSocket(fd)) {
        return -1;
    }
    static auto* real = vp::RealFunction<int(int, int)>("shutdown");
    return real(fd, how);
}

} // extern "C"

namespace veldrin::virtualport {

namespace {

// Each stand-in looks its C library function up at its first call, which
// must not be one made in a signal handler (a program's handler often
// writes): they are all called once when the library is loaded, on no
// descriptor at all, which the C library refuses with EBADF.
__attribute__((constructor)) void LookUpEarly() {
    const int savedErrno = errno;
    constexpr int None = -1;
    char byte = 0;
    static_cast<void>(::read(None, &byte, 0));
    static_cast<void>(::write(None, &byte, 0));
    static_cast<void>(::pread(None, &byte, 0, 0));
    static_cast<void>(::pread64(None, &byte, 0, 0));
    static_cast<void>(::pwrite(None, &byte, 0, 0));
    static_cast<void>(::pwrite64(None, &byte, 0, 0));
    static_cast<void>(::readv(None, nullptr, 0));
    static_cast<void>(::writev(None, nullptr, 0));
    static_cast<void>(::preadv(None, nullptr, 0, 0));
    static_cast<void>(::preadv64(None, nullptr, 0, 0));
    static_cast<void>(::pwritev(None, nullptr, 0, 0));
    static_cast<void>(::pwritev64(None, nullptr, 0, 0));
    static_cast<void>(::preadv2(None, nullptr, 0, 0, 0));
    static_cast<void>(::preadv64v2(None, nullptr, 0, 0, 0));
    static_cast<void>(::pwritev2(None, nullptr, 0, 0, 0));
    static_cast<void>(::pwritev64v2(None, nullptr, 0, 0, 0));
    static_cast<void>(::__read_chk(None, &byte, 0, 1));
    static_cast<void>(::__pread_chk(None, &byte, 0, 0, 1));
    static_cast<void>(::__pread64_chk(None, &byte, 0, 0, 1));
    static_cast<void>(::send(None, &byte, 0, 0));
    static_cast<void>(::sendto(None, &byte, 0, 0, nullptr, 0));
    static_cast<void>(::sendmsg(None, nullptr, 0));
    static_cast<void>(::sendmmsg(None, nullptr, 0, 0));
    static_cast<void>(::recv(None, &byte, 0, 0));
    static_cast<void>(::__recv_chk(None, &byte, 0, 1, 0));
    static_cast<void>(::recvfrom(None, &byte, 0, 0, nullptr, nullptr));
    static_cast<void>(::__recvfrom_chk(None, &byte, 0, 1, 0, nullptr, nullptr));
    static_cast<void>(::recvmsg(None, nullptr, 0));
    static_cast<void>(::recvmmsg(None, nullptr, 0, 0, nullptr));
    static_cast<void>(::shutdown(None, SHUT_RDWR));
    static_cast<void>(::close(None));
    static_cast<void>(::dup(None));
    static_cast<void>(::dup2(None, None));
    static_cast<void>(::dup3(None, None, 0));
    errno = savedErrno;
}

} // namespace

} // namespace veldrin::virtualport
