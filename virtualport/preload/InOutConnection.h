#pragma once

#include "virtualport/preload/FutexLock.h"

#include "virtualport/wire/LinkProtocol.h"

#include <optional>

namespace veldrin::virtualport {

// The connection over which a process's in and out instructions go: one for
// each process, whose threads share it under one lock, so that their
// requests go out in the order of their time stamps. A process is known by
// its id from the kernel, never by anything in memory: a forked child, a
// vfork child and a child of clone(CLONE_VM) each get a connection of their
// own, and the last two share this memory (and its lock) with their parent
// while their descriptors are their own.

// Carries out the request over the calling process's connection, made on
// its first use; nullopt, with errno set, when there is no connection (the
// simulator is gone, or refused it, or the process has no descriptor left).
// For the fault handler, which runs with every signal held off.
[[nodiscard]] std::optional<Reply> ExchangeInOut(const Request& request);

// Makes the calling process's connection now, when it has none: at ioperm
// and iopl, so that a program that opens many files afterwards still has
// it. Signals held off inside.
void ConnectInOut();

// The lock, for the fork handlers' fixed order.
[[nodiscard]] FutexLock& InOutLock();

// In a forked child: the lock as new, and the copy of the parent's
// connection closed; the child makes its own when it needs one.
void ResetInOutInChild(int parentProcess);

} // namespace veldrin::virtualport
