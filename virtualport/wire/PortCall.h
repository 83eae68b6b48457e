#pragma once

#include "virtualport/wire/PortRoutines.h"

#include <cstdint>

namespace veldrin::virtualport {

// The named pipe on which a serving veldrin-sim.exe takes the calls of the
// emulated port libraries, one program at a time.
inline constexpr wchar_t PipeName[] = L"\\\\.\\pipe\\veldrin-sim-port";

// Which library and routine a call came through (PortRoutines.h), so the
// simulator's record names them as the program called them; "?" for a value
// that names none.
[[nodiscard]] const char* LibraryName(Library library);
[[nodiscard]] const char* RoutineName(Routine routine);

enum class CallKind : std::uint8_t {
    // The first record of a connection: `value` holds nothing, `tick` the
    // caller's counter frequency.
    Hello,
    // `value` goes to `port` (its low byte; a word or a double word goes to
    // `port` and the addresses after it, lowest byte first, as the x86 OUT
    // instruction puts it on the bus). No answer.
    Write,
    // The simulator answers with the value at `port`, `width` bytes wide, as
    // one 32-bit word.
    Read,
};

// One call as it crosses the pipe, in the caller's byte order (both ends run
// on one machine). `tick` is the caller's QueryPerformanceCounter reading
// when the call was made.
struct PortCall {
    CallKind kind = CallKind::Write;
    Library library = Library::Io;
    Routine routine = Routine::PortOut;
    std::uint8_t width = 1; // bytes: 1, 2 or 4
    std::uint16_t port = 0;
    std::uint16_t reserved = 0;
    std::uint32_t value = 0;
    std::int64_t tick = 0;
};
static_assert(sizeof(PortCall) == 24, "the record's layout is the pipe's format");

// A call's time in nanoseconds since the module was powered, from its tick
// and the tick of the power-on on a counter of `frequency` ticks a second;
// whole seconds and the rest apart, so that the library and the simulator,
// 32- or 64-bit, reach the same nanosecond. 0 for a tick before the power-on.
[[nodiscard]] constexpr std::int64_t CallTimeNs(std::int64_t tick, std::int64_t powerOnTick,
                                                std::int64_t frequency) {
    constexpr std::int64_t NsPerSecond = 1'000'000'000;
    if (frequency <= 0 || tick <= powerOnTick) {
        return 0;
    }
    const std::int64_t elapsed = tick - powerOnTick;
    return elapsed / frequency * NsPerSecond + elapsed % frequency * NsPerSecond / frequency;
}

} // namespace veldrin::virtualport
