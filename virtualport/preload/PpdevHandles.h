#pragma once

#include <cstdint>
#include <optional>

namespace veldrin::virtualport {

// The number veldrin-sim knows each of the process's ppdev descriptors by
// (its connection), by descriptor number, as the shared memory names the
// descriptor that holds the port: a process that knows it carries the
// descriptor's register calls out itself (SharedState). Learnt from the
// simulator once a descriptor, at its open or at a copy's first call
// (after dup, fork or exec), and forgotten at its close. No system call
// looks it up.

// 0 for a descriptor not known, or beyond the table's reach.
[[nodiscard]] std::uint64_t HandleOf(int fd);
// Asks the simulator over the descriptor's own link and keeps the answer;
// 0 when it gives none. The caller orders the descriptor's requests.
std::uint64_t Identify(int fd);
void ForgetHandle(int fd);

// A ppdev register call on a known descriptor that holds the port, carried
// out here: its result as ioctl returns it (errno set for -1); none for any
// other call, and it goes to the simulator.
[[nodiscard]] std::optional<int> SharedRegisterIoctl(int fd, unsigned long code, void* argument);

} // namespace veldrin::virtualport
