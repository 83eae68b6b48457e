#include "virtualport/preload/PpdevHandles.h"

#include "virtualport/preload/Link.h"
#include "virtualport/preload/SharedState.h"
#include "virtualport/wire/PpdevRegisterCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace veldrin::virtualport {

namespace {

// Descriptors beyond this go to the simulator for every call.
constexpr int MostDescriptors = 4096;

// Process memory: a fork's child starts with its parent's, as it starts with
// its descriptors; an exec's program learns them again.
std::atomic<std::uint64_t> handles[MostDescriptors];

bool InTable(int fd) {
    return fd >= 0 && fd < MostDescriptors;
}

} // namespace

std::uint64_t HandleOf(int fd) {
    return InTable(fd) ? handles[fd].load(std::memory_order_relaxed) : 0;
}

std::uint64_t Identify(int fd) {
    if (!InTable(fd) || !HaveSharedState()) {
        return 0;
    }
    Request request;
    request.operation = Operation::Identify;
    request.timeNs = MonotonicNowNs();
    const auto reply = Exchange(fd, request);
    std::uint64_t handle = 0;
    if (reply) {
        std::memcpy(&handle, reply->argument.data(), sizeof handle);
    }
    handles[fd].store(handle, std::memory_order_relaxed);
    return handle;
}

void ForgetHandle(int fd) {
    if (InTable(fd)) {
        handles[fd].store(0, std::memory_order_relaxed);
    }
}

std::optional<int> SharedRegisterIoctl(int fd, unsigned long code, void* argument) {
    const std::uint64_t handle = HandleOf(fd);
    if (handle == 0 || !IsPpdevRegisterCall(static_cast<std::uint32_t>(code))) {
        return std::nullopt;
    }
    Request request;
    request.operation = Operation::Ioctl;
    request.ioctl = static_cast<std::uint32_t>(code);
    request.argumentGiven = argument != nullptr;
    // The argument's bytes as the request code's own direction and size say.
    const std::size_t size = std::min<std::size_t>(_IOC_SIZE(request.ioctl), PpdevArgumentBytes);
    if (argument != nullptr && (_IOC_DIR(request.ioctl) & _IOC_WRITE) != 0) {
        std::memcpy(request.argument.data(), argument, size);
    }
    const auto reply = SharedPpdevCall(handle, request);
    if (!reply) {
        return std::nullopt;
    }
    if (reply->error != 0) {
        errno = reply->error;
        return -1;
    }
    if (argument != nullptr && (_IOC_DIR(request.ioctl) & _IOC_READ) != 0) {
        std::memcpy(argument, reply->argument.data(), size);
    }
    return 0;
}

} // namespace veldrin::virtualport
