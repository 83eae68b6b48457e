#pragma once

namespace veldrin {

// What one system call gave back: its return value, and when that is negative
// the error number it failed with (0 otherwise). Carrying the error with the
// result keeps it safe from later calls that would overwrite errno.
struct SystemCallResult {
    int value = 0;
    int error = 0;

    [[nodiscard]] bool Failed() const { return value < 0; }
};

// The three system calls the ppdev port writer makes, behind an interface so
// that tests can stand a recording fake in for the kernel.
class PpdevSystemCalls {
public:
    virtual ~PpdevSystemCalls() = default;
    virtual SystemCallResult Open(const char* path, int flags) = 0;
    virtual SystemCallResult Ioctl(int descriptor, unsigned long request, void* argument) = 0;
    virtual SystemCallResult Close(int descriptor) = 0;
};

} // namespace veldrin
