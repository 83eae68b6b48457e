#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace veldrin::virtualport {

// Whether a device number is one through which a process reaches a real
// parallel port: ppdev's /dev/parportN (major 99), the printer driver's
// /dev/lpN (major 6), which strobes its bytes out of the port, and
// /dev/port (1:4), the I/O ports themselves.
[[nodiscard]] bool IsRealPortDevice(dev_t device);

// The character device nodes of the real ports (IsRealPortDevice) under /dev
// and under every other mount of devtmpfs that `mountInfo` (the format of
// /proc/self/mountinfo) lists, a chroot's /dev for instance: found by their
// device numbers, whatever their names (/dev/parports/0), a few folders
// deep. Each path once, in the order found.
[[nodiscard]] std::vector<std::string> RealPortDevices(const std::string& mountInfo);

} // namespace veldrin::virtualport
