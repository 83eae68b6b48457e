#pragma once

#include "virtualport/wire/LinkProtocol.h"

#include <optional>

namespace veldrin::virtualport {

// What became of a call relayed on a descriptor.
struct Relayed {
    bool ppdev = false; // false: no ppdev descriptor of this process, the C library's to carry out
    // The simulator's answer; nullopt when it is gone. A register write sent
    // unanswered on a descriptor that holds the port (HeldWrite) has an
    // empty answer: it cannot fail.
    std::optional<Reply> reply;
};

// Relays the request (an Ioctl, Read or Write) on the descriptor when it is
// one of this process's ppdev descriptors, with the program's signals held
// off and the descriptor's own lock taken, and keeps its held state
// from the answer. A claim or a yield that waits for the port ends when a
// signal comes that the program does not ignore: its answer is then EINTR
// (see InterruptibleWait). errno is the caller's to set.
[[nodiscard]] Relayed RelayOnPpdev(int descriptor, Request request);

// Whether the descriptor is one of this process's ppdev descriptors.
[[nodiscard]] bool IsPpdevDescriptor(int descriptor);

} // namespace veldrin::virtualport
