#pragma once

#include "virtualport/wire/PortCall.h"
#include "virtualport/wire/SharedPortCalls.h"

#include <windows.h>

#include <cstdint>

namespace veldrin::virtualport {

// An emulated port library's one connection to a serving veldrin-sim.exe.
// Each call is timed on the performance counter as the program makes it. The
// pipe is opened at the first call, and the memory the simulator shares
// (SharedPortCalls) mapped: from then on every call is carried out here on
// the module's core, a read answered at once, and put into the shared ring
// for the simulator, in order. Where the simulator shares none, each call is
// sent down the pipe in order instead: a write without waiting, a read
// waiting for its answer. Where no simulator serves (or it goes away), the
// library says so once, on standard error and, for a program without a
// console, in a message box shown from a thread of its own, and the call
// returns at once: from then on writes go nowhere and reads give 0xFF, as a
// port with nothing behind it does. A real port is never touched.
class SimulatorLink {
public:
    explicit SimulatorLink(Library library);
    ~SimulatorLink();

    SimulatorLink(const SimulatorLink&) = delete;
    SimulatorLink& operator=(const SimulatorLink&) = delete;

    // A call of `routine`, as wide as its row of the table says: of `value`
    // its low bytes go, whatever type the program passed it in; a read
    // answers with as many bytes.
    void Write(Routine routine, std::uint16_t port, std::uint32_t value) noexcept;
    [[nodiscard]] std::uint32_t Read(Routine routine, std::uint16_t port) noexcept;

private:
    // Opens the pipe on first use; false once the simulator cannot be reached.
    bool Connected();
    // Maps the shared memory once the simulator has set it up for this process.
    void MapShared();
    bool Send(const PortCall& call);
    // The call carried out on the shared core, a read's answer in its value,
    // and put into the ring; false when the simulator stopped taking calls.
    bool CarryOut(PortCall& call);
    void GiveUp(const char* why);

    const Library library_;
    // One call at a time, in the order they were made. Windows' own, as the
    // whole library keeps to Windows and the C library: no C++ runtime, and
    // with it no thread library of its own, to wind down when the program
    // ends.
    CRITICAL_SECTION calls_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    SharedPortCalls* shared_ = nullptr;
    bool triedToConnect_ = false;
    bool unreachable_ = false;
};

} // namespace veldrin::virtualport
