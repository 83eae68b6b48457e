#pragma once

#include <linux/filter.h>
#include <vector>

namespace veldrin::virtualport {

// A seccomp filter that makes the kernel refuse the ioperm and iopl system
// calls with EPERM, and every call that mounts or unmounts (mount, umount2,
// pivot_root and the new mount calls), in every system-call ABI of an x86-64
// process (64-bit, x32 and i386 through int 0x80), and lets everything else
// through. A program under it can never open the real I/O ports, even as root
// and with a raw system call, nor take the stand-ins of its mount namespace
// off the real port devices; the preloaded library grants the emulated port
// alone.
// Built with libseccomp before the program's process is forked, so that the
// child only has to install it. Throws std::runtime_error when libseccomp
// cannot build it.
[[nodiscard]] std::vector<sock_filter> PortPermissionFilter();

// Installs the filter in the calling process, for it and every process it
// starts (seccomp filters last across fork and exec), after setting
// no_new_privs as an ordinary user must. System calls alone: safe between
// fork and exec. Returns 0 or the errno of the failure.
[[nodiscard]] int InstallFilter(const std::vector<sock_filter>& filter);

} // namespace veldrin::virtualport
