// The flat combining of virtualport/wire/FlatCombining.h in memory that
// forked processes share, as the port's library uses it, with a host of the
// test's own: a robust process-shared lock, and a log in place of the port,
// into which each change goes as it is carried out.
#include "virtualport/wire/FlatCombining.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace veldrin::virtualport {
namespace {

constexpr int MaxWriters = 16;
constexpr std::uint32_t ChangesEach = 3000;
constexpr int RoundsToDieIn = 1000;
// At most, for a writer that goes on until a holder has died.
constexpr std::uint32_t MostChanges = 8 * ChangesEach;

// A writer's numbered change; carried, when a holder that lived carried it
// out (one that died leaves its taken changes done, not carried).
struct NumberedChange {
    std::uint32_t writer = 0;
    std::uint32_t number = 0;
    bool done = false;
    bool carried = false;

    [[nodiscard]] std::uint32_t Outcome() const {
        return static_cast<std::uint32_t>(done) | static_cast<std::uint32_t>(carried) << 1;
    }
    void SetOutcome(std::uint32_t outcome) {
        done = (outcome & 1) != 0;
        carried = (outcome & 2) != 0;
    }
};

using Combining = FlatCombining<NumberedChange, 64>;

struct LogEntry {
    std::uint32_t writer;
    std::uint32_t number;
};

// All zero at first, as the simulator's file is.
struct Shared {
    pthread_mutex_t lock;
    Combining combining;
    std::atomic<int> deadHolders; // found by the lock
    std::uint64_t logged;
    LogEntry log[MaxWriters * MostChanges];
    // Each writer's changes made, and those answered as taken by a holder
    // that died.
    std::uint32_t made[MaxWriters];
    bool takenByDead[MaxWriters][MostChanges];
};

class SharedMemory {
public:
    SharedMemory()
        : shared_(static_cast<Shared*>(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                              MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&shared_->lock, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~SharedMemory() { ::munmap(shared_, sizeof(Shared)); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    Shared& operator*() const { return *shared_; }
    Shared* operator->() const { return shared_; }

private:
    Shared* shared_;
};

// The lock and the log for one thread's calls. A host made to die kills its
// process in the middle of a round, at the second change of other writers'
// that it carries out in one round, the first logged; or, where no round in
// RoundsToDieIn brings two (a busy machine, few CPUs), at the first.
class LogHost {
public:
    LogHost(Shared& shared, std::uint32_t writer, bool dies)
        : shared_(shared), writer_(writer), dies_(dies) {}

    bool LooksFree() { return true; }
    bool TryLock() { return Took(pthread_mutex_trylock(&shared_.lock)); }
    bool Lock() { return Took(pthread_mutex_lock(&shared_.lock)); }
    void Unlock() { pthread_mutex_unlock(&shared_.lock); }
    bool Prepare(int) { return true; }
    std::int64_t BeginRound() {
        roundsWithOthers_ += othersServed_ > 0 ? 1 : 0;
        othersServed_ = 0;
        return Now();
    }
    void Serve(NumberedChange& change) {
        if (dies_ && change.writer != writer_ &&
            (++othersServed_ == 2 || roundsWithOthers_ >= RoundsToDieIn)) {
            ::kill(::getpid(), SIGKILL);
        }
        if (shared_.logged < std::size(shared_.log)) {
            shared_.log[shared_.logged] = {change.writer, change.number};
        }
        ++shared_.logged;
        change.done = true;
        change.carried = true;
    }
    void EndRound() {}
    std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::uint64_t Self() {
        return static_cast<std::uint64_t>(::getpid()) << 32 |
               static_cast<std::uint32_t>(::syscall(SYS_gettid));
    }
    bool Alive(std::uint64_t thread) {
        return ::syscall(SYS_tgkill, static_cast<long>(thread >> 32),
                         static_cast<long>(thread & 0xFFFF'FFFFU), 0) == 0 ||
               errno == EPERM;
    }

private:
    bool Took(int result) {
        if (result == EOWNERDEAD) {
            pthread_mutex_consistent(&shared_.lock);
            shared_.combining.RecoverFromDeadHolder();
            ++shared_.deadHolders;
            return true;
        }
        return result == 0;
    }

    Shared& shared_;
    std::uint32_t writer_;
    bool dies_;
    int othersServed_ = 0;
    int roundsWithOthers_ = 0;
};

// What a writer does.
enum class Writes { Changes, UntilAHolderDied, AndDies };

// One writer's changes, in order, on the slot whose index `slot` holds.
void WriteChanges(Shared& shared, std::uint32_t writer, int& slot,
                  Writes writes = Writes::Changes) {
    LogHost host(shared, writer, writes == Writes::AndDies);
    std::uint32_t number = 0;
    for (; number < ChangesEach ||
           (writes == Writes::UntilAHolderDied && shared.deadHolders == 0 && number < MostChanges);
         ++number) {
        NumberedChange change;
        change.writer = writer;
        change.number = number;
        const bool done = shared.combining.CarryOut(slot, change, host);
        if (writes != Writes::AndDies && !(done && change.carried)) {
            shared.takenByDead[writer][number] = done;
        }
    }
    shared.made[writer] = number;
}

// `processes` forked children of `threads` threads each, writers numbered
// from `firstWriter`; their pids.
std::vector<pid_t> StartWriters(Shared& shared, int processes, int threads,
                                std::uint32_t firstWriter, Writes writes = Writes::Changes) {
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<std::thread> writers;
            for (int t = 0; t < threads; ++t) {
                const auto writer = firstWriter + static_cast<std::uint32_t>(p * threads + t);
                writers.emplace_back([&shared, writer, writes] {
                    int slot = Combining::NoSlot;
                    WriteChanges(shared, writer, slot, writes);
                });
            }
            for (std::thread& writer : writers) {
                writer.join();
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    return children;
}

bool EndedWell(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each writer's numbers in the log, in the order logged.
std::vector<std::vector<std::uint32_t>> LoggedBy(const Shared& shared) {
    std::vector<std::vector<std::uint32_t>> numbers(MaxWriters);
    for (std::uint64_t i = 0; i < shared.logged; ++i) {
        numbers[shared.log[i].writer].push_back(shared.log[i].number);
    }
    return numbers;
}

// Each writer's numbers logged once, in order.
void ExpectEachOnceInOrder(const Shared& shared, std::uint32_t writers) {
    const auto logged = LoggedBy(shared);
    std::vector<std::uint32_t> inOrder(ChangesEach);
    for (std::uint32_t i = 0; i < ChangesEach; ++i) {
        inOrder[i] = i;
    }
    for (std::uint32_t writer = 0; writer < writers; ++writer) {
        EXPECT_EQ(logged[writer], inOrder) << "writer " << writer;
    }
    EXPECT_EQ(shared.logged, std::uint64_t{writers} * ChangesEach);
}

TEST(FlatCombining, WritersOfSeveralProcessesHaveEachChangeCarriedOutOnceInTheirOrder) {
    const SharedMemory shared;
    constexpr int Processes = 4;
    constexpr int Threads = 3;
    for (const pid_t child : StartWriters(*shared, Processes, Threads, 0)) {
        EXPECT_TRUE(EndedWell(child));
    }
    ExpectEachOnceInOrder(*shared, Processes * Threads);
}

// Two writers on one slot index, as a child of a raw clone shares its
// parent's thread storage, beside a third that combines for them.
TEST(FlatCombining, WritersSharingASlotIndexHaveEachChangeCarriedOutOnce) {
    const SharedMemory shared;
    int sharedSlot = Combining::NoSlot;
    int ownSlot = Combining::NoSlot;
    std::thread first([&] { WriteChanges(*shared, 0, sharedSlot); });
    std::thread second([&] { WriteChanges(*shared, 1, sharedSlot); });
    std::thread third([&] { WriteChanges(*shared, 2, ownSlot); });
    first.join();
    second.join();
    third.join();
    ExpectEachOnceInOrder(*shared, 3);
}

TEST(FlatCombining, AHolderKilledInTheMiddleOfARoundLeavesTheOthersGoingWithNoChangeTwice) {
    const SharedMemory shared;
    constexpr std::uint32_t Victim = 0;
    const pid_t victim = ::fork();
    if (victim == 0) {
        // Until it dies, the others' threads starting meanwhile.
        int slot = Combining::NoSlot;
        for (;;) {
            WriteChanges(*shared, Victim, slot, Writes::AndDies);
        }
    }
    constexpr int Processes = 3;
    constexpr int Threads = 2;
    for (const pid_t child :
         StartWriters(*shared, Processes, Threads, Victim + 1, Writes::UntilAHolderDied)) {
        EXPECT_TRUE(EndedWell(child));
    }
    ::kill(victim, SIGKILL); // if it never carried another's change out
    ::waitpid(victim, nullptr, 0);
    ASSERT_LE(shared->logged, std::size(shared->log));

    const auto logged = LoggedBy(*shared);
    int takenByDead = 0;
    for (std::uint32_t writer = Victim + 1; writer <= Processes * Threads; ++writer) {
        std::vector<int> times(MostChanges);
        for (const std::uint32_t number : logged[writer]) {
            ++times[number];
        }
        for (std::uint32_t number = 0; number < shared->made[writer]; ++number) {
            const bool lost = shared->takenByDead[writer][number];
            takenByDead += lost ? 1 : 0;
            if (lost) {
                EXPECT_LE(times[number], 1) << "writer " << writer << ", change " << number;
            } else {
                EXPECT_EQ(times[number], 1) << "writer " << writer << ", change " << number;
            }
        }
    }
    EXPECT_GE(takenByDead, 1) << "the victim died in no round of others' changes";
}

} // namespace
} // namespace veldrin::virtualport
