#include "tests/virtualport/windows-libraries/LoadedLibrary.h"
#include "tests/virtualport/windows-libraries/PipeServer.h"

#include "virtualport/windows-server/ServedPort.h"
#include "virtualport/windows-server/SharedCalls.h"

#include "driver/PortRegisters.h"
#include "module/EmulatedModule.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace veldrin::virtualport {
namespace {

using WordWrite = void(WINAPI*)(USHORT port, USHORT value);
using ByteRead = UCHAR(WINAPI*)(USHORT port);

constexpr int Threads = 8;
// Each thread's writes and reads, all of them held by the ring at once.
constexpr int CallsEach = 2000;

// A word to the data register: its low byte reaches the data lines, its high
// byte the status register, which takes nothing. The whole word goes into
// the ring, naming the thread and the write's place among its own.
constexpr std::uint32_t Word(int thread, int index) {
    return static_cast<std::uint32_t>(thread) << 12 | static_cast<std::uint32_t>(index);
}

// What the library shared with its threads, as veldrin-sim.exe --serve
// shares it: the module as the simulator set it up, and the calls that
// reached the ring, in order.
struct ServedRun {
    PowerOnClock clock;
    module::EmulatedModule module{clock};
    std::vector<PortCall> ring;
    std::vector<std::uint32_t> answers; // every thread's reads, in no order
};

// Several threads of one process write the data register and read it back
// at once, through the emulated inpout32.dll on the shared memory; one last
// read follows once they are done.
void DriveTogether(ServedRun& run) {
    std::int64_t frequency = 0;
    std::int64_t powerOn = 0;
    run.clock.QueryPerformanceFrequency(&frequency);
    run.clock.QueryPerformanceCounter(&powerOn);
    SharedCalls shared(frequency, powerOn);
    shared.Serve(::GetCurrentProcessId(), run.module.Core(), 0);
    PipeServer pipe(0);
    EXPECT_TRUE(pipe.Serving()) << "another program serves the libraries' pipe";
    {
        const LoadedLibrary library(Library::InpOut32);
        const auto write = library.Find<WordWrite>("DlPortWritePortUshort");
        const auto read = library.Find<ByteRead>("DlPortReadPortUchar");
        if (write == nullptr || read == nullptr) {
            ADD_FAILURE() << "inpout32.dll without its routines";
            return;
        }
        std::atomic<bool> go{false};
        std::vector<std::vector<std::uint32_t>> answers(Threads);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load()) {
                }
                for (int i = 0; i < CallsEach; ++i) {
                    write(DataPort, static_cast<USHORT>(Word(t, i)));
                    answers[t].push_back(read(DataPort));
                }
            });
        }
        go.store(true);
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const auto& own : answers) {
            run.answers.insert(run.answers.end(), own.begin(), own.end());
        }
        run.answers.push_back(read(DataPort));
    }
    const auto broken = shared.Take([&](const PortCall& call) { run.ring.push_back(call); });
    EXPECT_FALSE(broken) << *broken;
}

// Every call reaches the ring once, each thread's in the order it made them,
// at times that never run back; the simulator's own module, carrying the
// ring out in its order, answers every read as the library answered it.
TEST(EmulatedLibraryThreads, EveryCallReachesTheRingOnceInTickOrder) {
    ServedRun run;
    DriveTogether(run);
    ASSERT_EQ(run.ring.size(), static_cast<std::size_t>(Threads * CallsEach * 2 + 1));

    std::vector<int> nextOf(Threads, 0);
    ServedPort served(run.module, run.clock);
    std::vector<std::uint32_t> servedAnswers;
    for (std::size_t i = 0; i < run.ring.size(); ++i) {
        const PortCall& call = run.ring[i];
        SCOPED_TRACE("call " + std::to_string(i));
        if (i > 0) {
            ASSERT_LE(run.ring[i - 1].tick, call.tick);
        }
        if (call.kind == CallKind::Write) {
            const int thread = static_cast<int>(call.value >> 12);
            ASSERT_LT(thread, Threads);
            ASSERT_EQ(call.value, Word(thread, nextOf[thread]));
            ++nextOf[thread];
            served.Write(call);
        } else {
            ASSERT_EQ(call.kind, CallKind::Read);
            EXPECT_EQ(served.Read(call), call.value);
            servedAnswers.push_back(call.value);
        }
    }
    EXPECT_EQ(nextOf, std::vector<int>(Threads, CallsEach));
    // The ring's reads are the ones the threads got back.
    std::sort(servedAnswers.begin(), servedAnswers.end());
    std::sort(run.answers.begin(), run.answers.end());
    EXPECT_EQ(servedAnswers, run.answers);
}

} // namespace
} // namespace veldrin::virtualport
