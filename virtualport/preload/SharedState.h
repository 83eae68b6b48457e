#pragma once

#include "virtualport/wire/LinkProtocol.h"

#include <cstdint>
#include <optional>

namespace veldrin::virtualport {

// The memory veldrin-sim shares with the program's processes (see
// virtualport/wire/SharedPort.h), mapped when the library is loaded: a
// register access carried out here, on the module's core, at once, and put
// into the shared ring for the simulator, with no round trip. Where there
// is none (a veldrin-sim that shares nothing), the library goes over the
// link as before, and these answer nothing.
//
// A change holds the processes' lock for a fraction of a microsecond; while
// one thread holds it, the others of every process post theirs for it to
// carry out, and wait. An access that a handler of the program makes while
// its thread is in the middle of another (a signal between two of the
// library's steps) never waits on the lock its own thread holds, nor on its
// own posted change: it goes over the link instead.

// Whether the shared memory is there.
[[nodiscard]] bool HaveSharedState();

// An out or an in of a register (0-2, from the base address); none without
// the shared memory, or inside another access of the thread.
[[nodiscard]] bool SharedOut(std::uint8_t reg, std::uint8_t value);
[[nodiscard]] std::optional<std::uint8_t> SharedIn(std::uint8_t reg);

// A ppdev register call (IsPpdevRegisterCall) on the descriptor the
// simulator knows as `handle`, carried out here while that descriptor holds
// the port; none while it does not, and the call goes to the simulator.
[[nodiscard]] std::optional<Reply> SharedPpdevCall(std::uint64_t handle, const Request& request);

// A claim or a yield that now holds the port: its control value goes onto
// the port, as the kernel's claim puts it back, in its place among the
// processes' accesses.
void SharedClaimRestore(std::uint8_t control);

} // namespace veldrin::virtualport
