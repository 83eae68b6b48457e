#pragma once

#include "virtualport/wire/FlatCombining.h"
#include "virtualport/wire/PortCall.h"
#include "virtualport/wire/SharedPortCalls.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace veldrin::virtualport {

// An emulated port library's one connection to a serving veldrin-sim.exe.
// The pipe is opened at the first call, and the memory the simulator shares
// (SharedPortCalls) mapped: from then on every call is carried out here on
// the module's core, a read answered at once, and put into the shared ring
// for the simulator, in order. The process's threads combine their calls
// (FlatCombining): one carries out the calls the others post meanwhile, in
// rounds, each round's calls at one reading of the performance counter, so
// that the core and the ring stay in that thread's cache. Where the
// simulator shares none, each call is timed as it is made and sent down the
// pipe in order instead: a write without waiting, a read waiting for its
// answer. Where no simulator serves (or it goes away), the library says so
// once, on standard error and, for a program without a console, in a
// message box shown from a thread of its own, and the call returns at once:
// from then on writes go nowhere and reads give 0xFF, as a port with nothing
// behind it does. A real port is never touched.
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

    // One call as a thread hands it to the one that combines, as small as
    // it goes, since it crosses between their caches: what goes into the
    // ring but the tick, a read's answer filled in, and whether it was
    // carried out. Its outcome in 32 bits: the value, where a call that
    // went nowhere answers as the floating bus, which is all its caller
    // makes of it.
    struct Combined {
        CallKind kind;
        Library library;
        Routine routine;
        std::uint8_t width;
        std::uint16_t port;
        bool done;
        std::uint32_t value;

        [[nodiscard]] std::uint32_t Outcome() const { return done ? value : 0xFFFFFFFF; }
        void SetOutcome(std::uint32_t outcome) {
            value = outcome;
            done = true;
        }
    };
    // The threads that combine at once at most; any more carry their calls
    // out alone, under the lock.
    static constexpr int CombiningSlots = 64;

private:
    class Round;

    // The call made, a read's answer in its value; false when it went
    // nowhere.
    bool Make(PortCall& call);
    // Opens the pipe on first use; false once the simulator cannot be reached.
    bool Connected();
    // Maps the shared memory once the simulator has set it up for this process.
    void MapShared();
    // The call down the pipe, and a read's answer back; false when the
    // simulator went away.
    bool Exchange(PortCall& call);
    // Under the lock: room in the ring for `count` calls more, waited for;
    // false when the simulator stopped taking calls.
    bool Room(std::uint32_t count);
    void GiveUp(const char* why);
    // The thread's slot among the combining ones, kept in its own storage.
    [[nodiscard]] int ThreadSlot() const;
    void KeepThreadSlot(int slot) const;

    // What every call reads, in a line that no call writes.
    const Library library_;
    // Each thread's slot index plus one (0: none yet), in its Windows
    // thread-local storage.
    DWORD slotStorage_ = TLS_OUT_OF_INDEXES;
    std::int64_t frequency_ = 0;
    // Set and cleared under the lock; read without it to choose the path.
    std::atomic<SharedPortCalls*> shared_{nullptr};
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    bool triedToConnect_ = false;
    bool unreachable_ = false;

    // The calls carried out one at a time, in order. Windows' own, as the
    // whole library keeps to Windows and the C library: no C++ runtime, and
    // with it no thread library of its own, to wind down when the program
    // ends. The combining thread holds it for its rounds; it and what the
    // combining thread writes at each turn lie in lines of their own.
    alignas(64) CRITICAL_SECTION calls_;
    // Whether a thread holds the lock to combine, for the others to look at
    // without writing the lock's line.
    alignas(64) std::atomic<bool> combiningHeld_{false};
    // The simulator's count of the calls taken as last read: room known of
    // without reading the simulator's cache line.
    std::uint32_t takenSeen_ = 0;
    FlatCombining<Combined, CombiningSlots> combining_;
};

} // namespace veldrin::virtualport
