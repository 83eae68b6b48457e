#pragma once

#include "virtualport/wire/LinkProtocol.h"

#include <optional>
#include <sys/stat.h>

// The link's socket calls, made as system calls of their own: not through
// the C library's wrappers, which are cancellation points (a thread
// cancelled there would leave the library's lock held) and, for close,
// read and write, would come back into this library's stand-ins. Safe in a
// signal handler. Each keeps errno when it succeeds.
namespace veldrin::virtualport {

// The CLOCK_MONOTONIC time now, in nanoseconds: the time stamp of a request.
[[nodiscard]] std::int64_t MonotonicNowNs();

// Connects a new SOCK_SEQPACKET socket to the simulator's link; -1 with errno
// set when it cannot. `closeOnExec` as O_CLOEXEC asks it.
[[nodiscard]] int ConnectLink(const char* socketPath, bool closeOnExec);

void CloseDescriptor(int descriptor);

// fstat(2); false with errno set.
[[nodiscard]] bool StatusOf(int descriptor, struct stat& status);

// Sends a request; false, with errno set, when the simulator is gone.
[[nodiscard]] bool Send(int socket, const Request& request);

// Waits for the next reply; nullopt, with errno set, when the simulator is gone.
[[nodiscard]] std::optional<Reply> Receive(int socket);

// Sends a request and waits for its reply when the operation has one (an
// empty reply for one that has none). The caller holds whatever lock orders
// the connection's requests.
[[nodiscard]] std::optional<Reply> Exchange(int socket, const Request& request);

} // namespace veldrin::virtualport
