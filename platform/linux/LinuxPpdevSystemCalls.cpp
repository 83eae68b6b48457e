/*
 * Passes each request straight to the kernel and repeats none, so an EINTR reaches the caller,
 * whose claim loop decides whether to try again.
 */
#include "platform/linux/LinuxPpdevSystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace veldrin {
namespace {

SystemCallResult WithErrno(int value) {
    // A success may leave an old errno behind, hence the 0.
    return {value, value < 0 ? errno : 0};
}

} // namespace

SystemCallResult LinuxPpdevSystemCalls::Open(const char* path, int flags) {
    return WithErrno(::open(path, flags));
}

SystemCallResult LinuxPpdevSystemCalls::Ioctl(int descriptor, unsigned long request,
                                              void* argument) {
    return WithErrno(::ioctl(descriptor, request, argument));
}

SystemCallResult LinuxPpdevSystemCalls::Close(int descriptor) {
    return WithErrno(::close(descriptor));
}

} // namespace veldrin
