#pragma once

#include "virtualport/wire/LinkProtocol.h"

#include <optional>

namespace veldrin::virtualport {

// The CLOCK_MONOTONIC time now, in nanoseconds: the time stamp of a request.
[[nodiscard]] std::int64_t MonotonicNowNs();

// Connects a new SOCK_SEQPACKET socket to the simulator's link; -1 with errno
// set when it cannot. `closeOnExec` as O_CLOEXEC asks it.
[[nodiscard]] int ConnectLink(const char* socketPath, bool closeOnExec);

// Sends a request on a connected link socket, and waits for its reply when
// the operation has one. Returns nullopt, with errno set, when the simulator
// is gone. Safe in a signal handler: system calls alone. The caller holds
// whatever lock orders the link's requests.
[[nodiscard]] std::optional<Reply> Exchange(int socket, const Request& request);

} // namespace veldrin::virtualport
