#pragma once

#include "platform/linux/PpdevSystemCalls.h"

namespace veldrin {

// The real calls: ::open, ::ioctl and ::close, each result paired with errno.
class LinuxPpdevSystemCalls final : public PpdevSystemCalls {
public:
    SystemCallResult Open(const char* path, int flags) override;
    SystemCallResult Ioctl(int descriptor, unsigned long request, void* argument) override;
    SystemCallResult Close(int descriptor) override;
};

} // namespace veldrin
