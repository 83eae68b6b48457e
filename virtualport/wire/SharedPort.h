#pragma once

#include "virtualport/wire/SharedCore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The memory that veldrin-sim shares with the program it runs on the
// emulated module, so that a register access costs what a real port's does,
// a read included: a file in the link's folder (SharedPortVariable names
// it), which every process of the program maps, from the library's start,
// and which lasts across fork and execve.
//
// It holds the module's core (module::ModuleCore, as its bytes), the ppdev
// state that the register calls need (which descriptor holds the port, and
// the kernel's copy of the control register), a ring of the accesses in the
// order they were carried out, and the processes' combining slots. A change
// (a write, a ppdev register call that writes, a claim's control value) is
// carried out on the core under the lock, a process-shared robust mutex, at
// its time on the monotonic clock (never before the last access's), and put
// into the ring. The thread that holds the lock carries out the changes that
// the threads of every process post in their slots meanwhile, in rounds
// (virtualport/wire/FlatCombining.h): each round reads the clock once, and
// marks the core as changing (`sequence` odd) and moves the ring's count
// once. A read answers from a copy of the core taken between two equal even
// values of `sequence`, without the lock, and goes into the ring only where
// it changes what the simulator reports (a look before tDDR), under the
// lock: every other read leaves the module as it was.
//
// The simulator takes the accesses out of the ring for its own module, which
// its window, echo, checker and trace show. It never takes the lock, and
// never reads the core nor the combining slots; it writes the core when it
// makes the file, and the owner as a claim or a release moves the port.
//
// The program can write anything here: the simulator checks every access
// it takes and the ring's counts, ends the run on one that no library
// writes, and never runs on the core it finds, only on its own.
namespace veldrin::virtualport {

inline constexpr const char* SharedPortVariable = "VELDRIN_PORT_STATE";
inline constexpr std::uint32_t SharedPortMagic = 0x31505356; // "VSP1"
inline constexpr std::uint32_t SharedAccessCapacity = 1U << 16;
// Room for the C library's pthread_mutex_t (40 bytes on x86-64).
inline constexpr std::size_t SharedLockBytes = 64;
// Room for the processes' combining slots (virtualport/wire/FlatCombining.h).
inline constexpr std::size_t SharedCombiningBytes = 16384;

// Claim: the port's claim put `value` back on the control register (as
// module::WriteAtClaim), `reg` the control register's.
enum class SharedAccessKind : std::uint8_t { Write = 1, Read = 2, Claim = 3 };

// One access of the port's registers: `reg` is the offset from the base
// address, `value` the byte written or the one the read answered.
struct SharedAccess {
    std::int64_t timeNs; // module time: since the module was powered
    SharedAccessKind kind;
    std::uint8_t reg;
    std::uint8_t value;
    std::uint8_t reserved[5];
};
static_assert(sizeof(SharedAccess) == 16);

struct SharedPort {
    std::uint32_t magic;
    std::uint32_t capacity;
    std::int64_t powerOnNs; // CLOCK_MONOTONIC when the module was powered
    std::int64_t lastNs;    // module time of the last access carried out
    // The ppdev descriptor (the simulator's connection) that holds the port,
    // 0 for none; written by the simulator alone.
    std::uint64_t ppdevOwner;
    std::uint8_t ppdevControl; // the kernel's copy of the control register
    std::uint8_t reserved[3];
    // Even while the core is whole, odd while a process changes it, so that
    // a read can answer from a copy without the lock (a sequence lock).
    std::uint32_t sequence;
    alignas(64) unsigned char lock[SharedLockBytes];
    alignas(8) unsigned char core[SharedCoreBytes];
    // Each side's count in a cache line of its own, so that neither moves
    // the other's at every access.
    alignas(64) std::uint64_t written; // atomic: accesses put in, counted on
    // `taken` as the processes last read it: room they know of without
    // looking at the simulator's count.
    std::uint64_t takenSeen;
    alignas(64) std::uint64_t taken; // atomic: accesses taken out by the simulator
    alignas(64) SharedAccess ring[SharedAccessCapacity];
    // The processes' own: the slots in which their threads post changes for
    // the thread that holds the lock to carry out, all zero at first. The
    // simulator never reads them.
    alignas(64) unsigned char combining[SharedCombiningBytes];
};

// Where the processes' count lies, for a test program in C that writes over it.
inline constexpr std::size_t SharedWrittenOffset = 1280;
static_assert(offsetof(SharedPort, written) == SharedWrittenOffset);

// A count of the region, as both sides touch it.
[[nodiscard]] inline std::atomic_ref<std::uint64_t> Count(std::uint64_t& count) {
    return std::atomic_ref<std::uint64_t>(count);
}

} // namespace veldrin::virtualport
