#pragma once

#include "virtualport/preload/FutexLock.h"

#include <atomic>
#include <sys/types.h>

namespace veldrin::virtualport {

// The ppdev descriptors this process knows, by their socket's inode, so that
// a dup or an inherited copy is the same descriptor, each with whether it
// held the port at its last answer: then its register writes go without
// waiting. Each has a lock of its own, which orders its calls (one request
// and its answer at a time) and is held while a claim waits; the table's
// lock is held only to look an entry up, so a claim that waits on one
// descriptor holds up neither the process's calls on another (the release
// that ends the wait, say) nor a fork. The table lives in fixed memory, so
// that a call from a signal handler never allocates; an entry it has to let
// go is found again at the descriptor's next call.
struct KnownDescriptor {
    ino_t inode = 0;     // 0: a free entry
    int descriptor = -1; // the number it was last seen under, to tell a stale entry
    bool held = false;   // under `calls`
    FutexLock calls;
    // Threads between finding the entry and their last look at it: it is
    // not let go meanwhile.
    std::atomic<int> users{0};
};

// The descriptor's entry, marked in use, or nullptr for a socket that is
// none of the link's. `descriptor` is the number the program called with,
// `inode` its socket's. Every entry returned goes back to Release.
[[nodiscard]] KnownDescriptor* UsePpdev(int descriptor, ino_t inode);
void Release(KnownDescriptor& known);

// A new descriptor's entry, not holding the port.
void RememberPpdev(int descriptor, ino_t inode);

// The table's lock, for the fork handlers' fixed order; and in a forked
// child, whose only thread is the one that forked, every lock as new.
[[nodiscard]] FutexLock& PpdevTableLock();
void ResetPpdevInChild();

// Without a lock, from any thread or handler: the descriptor numbers that
// may be ppdev descriptors, so that a read, write or close of any other
// file costs one look into memory. Set by open, dup and the first call on
// an inherited descriptor, cleared by close; a number past the table's end
// is always a candidate.
void MarkCandidate(int descriptor);
void ClearCandidate(int descriptor);
[[nodiscard]] bool IsCandidate(int descriptor);

// Whether the socket is connected to the simulator's link: a descriptor the
// process inherited across fork or exec.
[[nodiscard]] bool IsLinkSocket(int descriptor);

} // namespace veldrin::virtualport
