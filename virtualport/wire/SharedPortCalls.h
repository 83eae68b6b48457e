#pragma once

#include "virtualport/wire/PortCall.h"
#include "virtualport/wire/SharedCore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace veldrin::virtualport {

// The memory that a serving veldrin-sim.exe shares with the emulated port
// libraries of the program it serves, a named file mapping that the
// simulator makes: the module's core (module::ModuleCore, held here as its
// bytes, since the wire formats know no module), from which the library
// answers every read at once, and the calls in the order they were made,
// which the simulator takes for its window, its echo, its checker, its trace
// and its record.
//
// The library carries each call out on the core under its own lock, at the
// call's time (CallTimeNs, never before the last call's), and puts it into
// the ring; a read goes in with the value it answered. It waits while the
// ring is full. The simulator alone takes calls out, and gives their room
// back a thousand at a time; everything it reads
// here is the program's to write: it checks each call it takes, and never
// runs on the core, which it writes, its own, when a program is served.
//
// A program starts on it after its Hello on the pipe (PortCall.h): the
// simulator writes its core and then the program's process id into
// `servedProcess`, which the library waits for. The pipe stays open while
// the program runs; its end is the program's.
inline constexpr wchar_t SharedCallsName[] = L"Local\\veldrin-sim-port-calls";
inline constexpr std::uint32_t SharedCallsMagic = 0x32435056; // "VPC2"
inline constexpr std::uint32_t SharedCallsCapacity = 1U << 16;

struct SharedPortCalls {
    std::uint32_t magic;
    std::uint32_t capacity;
    std::uint32_t servedProcess; // atomic: 0 between programs
    std::uint32_t reserved;
    std::int64_t frequency;   // the performance counter's, ticks a second
    std::int64_t powerOnTick; // when the module was powered
    std::int64_t lastNs;      // the time of the last call carried out, module time
    alignas(8) std::uint8_t core[SharedCoreBytes];
    // Each side's count in a cache line of its own, so that neither moves
    // the other's at every call.
    alignas(64) std::uint32_t written; // atomic: calls put in, counted on (wrapping)
    alignas(64) std::uint32_t taken;   // atomic: calls taken out
    alignas(64) PortCall calls[SharedCallsCapacity];
};

static_assert(offsetof(SharedPortCalls, written) == 1216 &&
                  offsetof(SharedPortCalls, taken) == 1280 &&
                  sizeof(SharedPortCalls) == 1344 + SharedCallsCapacity * sizeof(PortCall),
              "the layout is shared by the 32- and 64-bit libraries and the simulator");

// A counter of the mapping, as both sides touch it.
[[nodiscard]] inline std::atomic_ref<std::uint32_t> Counter(std::uint32_t& counter) {
    return std::atomic_ref<std::uint32_t>(counter);
}

} // namespace veldrin::virtualport
