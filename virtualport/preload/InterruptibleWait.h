#pragma once

#include <csignal>

namespace veldrin::virtualport {

enum class WaitEnd { Replied, Signal };

// Waits, with the program's signals held off, until the socket has a reply
// or the thread has a signal pending that would end an interruptible wait
// in the kernel: one that `programMask` (the thread's mask in the program)
// lets through and whose disposition does not ignore it. An ignored signal
// (SIG_IGN, or SIG_DFL where the default is to do nothing, as for SIGCHLD)
// is one the kernel discards when it is sent; the hold keeps it, so it is
// discarded here and the wait goes on. The signal that ends the wait stays
// pending, to be delivered when the hold ends.
//
// It watches the signals through a signalfd of its own: a program with no
// descriptor left waits for the reply alone.
[[nodiscard]] WaitEnd WaitForReplyOrSignal(int socket, const sigset_t& programMask);

} // namespace veldrin::virtualport
