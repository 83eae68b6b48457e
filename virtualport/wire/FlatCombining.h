#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <type_traits>

// Changes of a shared port that one thread carries out for the others (flat
// combining): the thread that holds the caller's lock combines. The others
// post their changes in slots of their own and wait, trying the lock now and
// then; the holder carries the posted changes out in rounds, the port's
// state and its ring staying in its cache instead of moving to each thread
// in turn, one clock reading, one room check and one mark of the state as
// changing serving a whole round. Alone, a thread takes the lock and
// carries its own change out at once.
//
// Standard atomics only, no heap, no exceptions, no thread-local storage: the
// caller keeps each thread's slot index and hands it in, and gives the lock,
// the clock and the work as a host object. The state is trivially
// destructible and all zero at first, so it may live anywhere: in the
// process's memory, or in memory that several processes share, whose threads
// then combine with each other.
//
// Tying "who combines" to the lock keeps a combining thread that dies in the
// middle from stopping the others, where the caller's lock tells the next
// holder that its holder died (a robust mutex): that holder calls
// RecoverFromDeadHolder, which answers the changes the dead one had taken
// as done (each carried out once or lost, never twice) and leaves the
// others posted for it to carry out.
//
// A host offers:
//   bool LooksFree();        whether the lock looks free, without writing it
//   bool TryLock();          the lock if it is free now, without waiting
//   bool Lock();             the lock, waited for; false: it cannot be taken
//   void Unlock();
//   bool Prepare(int n);     under the lock, before a round: room for up to
//                            n changes; it may give the lock back meanwhile;
//                            false: the lock could not be taken again
//   std::int64_t BeginRound();  the state marked as changing; the
//                            round's time, the clock read once, as Now's
//   void Serve(Change&);     carries one change out at the round's time,
//                            setting its `done`
//   void EndRound();         the round's changes made whole and published
//   std::int64_t Now();      a clock in ns, for the combining thread's
//                            patience
//   std::uint64_t Self();    the calling thread, never 0
//   bool Alive(std::uint64_t thread);   whether a thread Self named lives
// A Change is trivially copyable, at most 48 bytes, and has a `bool done`;
// its outcome, done included, packs into 32 bits: `std::uint32_t Outcome()
// const` and `void SetOutcome(std::uint32_t)`.
//
// A thread beyond the slots carries its own changes out alone under the
// lock. A slot whose thread has ended is taken over when the slots have run
// out. In a forked child the caller resets the forking thread's index, so
// that it takes a slot of its own, and leaves the slots alone: in shared
// memory they belong to the other processes' threads. A child that shares
// its parent's thread storage (a raw clone) shares its slot index: a thread
// that finds its slot in use by another posting there carries its change out
// alone, so that no slot ever holds two changes.
namespace veldrin::virtualport {

inline void CpuPause() {
    __builtin_ia32_pause();
}

// How the combining goes; the defaults suit a change that takes a fraction
// of a microsecond.
struct CombiningTuning {
    // A thread that waits for its answer pauses this many times between two
    // looks (a look at a line in its own cache costs the combining thread
    // nothing), and looks every this many, a couple of microseconds, whether
    // it may take the lock itself (which asks for the lines the combining
    // thread writes at each of its turns).
    int answerPause = 1;
    int lockLookEvery = 128;
    // After this many looks it waits on the lock itself: the holder may have
    // been held up (preempted, or the simulator's own turn).
    int waitLooks = 200'000;
    // At most this many rounds for one thread that combines, so that it gets
    // back to its own program.
    int rounds = 256;
    // After a round that carried two or more others' changes out, it looks
    // this many times for more before it gives the lock back: their threads
    // post again within a few hundred ns.
    int idleLooks = 16;
    // How long the last thread that combined stays the one that combines: a
    // waiting thread that finds the lock free takes it once the last round is
    // this long ago, since a thread that makes changes one after another
    // comes back within this.
    std::int64_t patienceNs = 2'000;
};

template <typename Change, int Slots> class FlatCombining {
    static_assert(Slots > 0 && Slots <= 64, "a round's changes are one 64-bit mask");
    static_assert(std::is_trivially_copyable_v<Change>);

public:
    static constexpr int SlotCount = Slots;
    // A thread's slot index before it has one.
    static constexpr int NoSlot = -1;

    // A change carried out by whichever thread holds the lock: this one, with
    // its own first, when it may take it; else posted in the thread's own
    // slot and waited for. `threadSlot` is the thread's own index (NoSlot at
    // first). Returns the change's `done`.
    template <typename Host>
    bool CarryOut(int& threadSlot, Change& change, Host& host, const CombiningTuning& tuning = {}) {
        change.done = false;
        Slot* own = OwnSlot(threadSlot, host);
        if (own == nullptr) {
            return CarryOutAlone(change, host, tuning);
        }
        const int self = threadSlot;
        // The thread that combined last takes the lock again at once; any
        // other posts without looking at the lock, whose line the combining
        // thread writes at each of its turns, and looks in its wait.
        if (last_.slot.load(std::memory_order_relaxed) == self + 1 && host.TryLock()) {
            CombineAsSelf(self, &change, host, tuning);
            return change.done;
        }
        if (own->posting.exchange(1, std::memory_order_acquire) != 0) {
            // Another that shares the thread's slot posts there now.
            return CarryOutAlone(change, host, tuning);
        }
        const bool done = PostAndWait(*own, self, change, host, tuning);
        own->posting.store(0, std::memory_order_release);
        return done;
    }

    // Under the lock, taken from a holder that died: the changes it had taken
    // answered as done, since each may have been carried out already.
    void RecoverFromDeadHolder() {
        ForEach(round_.inFlight.load(std::memory_order_relaxed), [&](int i) {
            const std::uint32_t turn = round_.takenTurn[i];
            if (!Reached(answers_[i].word.load(std::memory_order_relaxed), turn)) {
                Change taken = slots_[i].asked;
                taken.done = true;
                answers_[i].word.store(Answer(turn, taken), std::memory_order_release);
            }
        });
        round_.inFlight.store(0, std::memory_order_relaxed);
    }

private:
    // A thread's slot, a cache line that its thread writes when it posts a
    // change, and the combining thread reads. A change is posted when
    // `posted` moves on, and done when the turn of the slot's answer catches
    // up.
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> posted;
        std::atomic<std::uint32_t> posting; // 1 while a thread posts here and waits
        std::atomic<std::uint64_t> owner;   // Host::Self of its thread, 0 while free
        Change asked;
    };
    static_assert(sizeof(Slot) == 64, "a slot is one cache line");

    // The change carried out by this thread under the lock, waited for, with
    // whatever others have posted.
    template <typename Host>
    bool CarryOutAlone(Change& change, Host& host, const CombiningTuning& tuning) {
        std::int64_t roundNs = 0;
        if (host.Lock() && CombineHeld(&change, host, tuning, roundNs)) {
            host.Unlock();
        }
        return change.done;
    }

    // The change posted in the thread's own slot, and waited for.
    template <typename Host>
    bool PostAndWait(Slot& own, int self, Change& change, Host& host,
                     const CombiningTuning& tuning) {
        const std::uint32_t turn = own.posted.load(std::memory_order_relaxed) + 1;
        own.asked = change;
        own.posted.store(turn, std::memory_order_release);
        // Its answer comes in a line of its own, which looking at costs the
        // combining thread nothing until it writes there: short pauses, so
        // that the thread goes on as soon as it can.
        std::atomic<std::uint64_t>& answer = answers_[self].word;
        std::uint64_t answered = 0;
        for (int look = 1; !Reached(answered = answer.load(std::memory_order_acquire), turn);
             ++look) {
            const bool waitedLong = look >= tuning.waitLooks;
            if (waitedLong ||
                (look % tuning.lockLookEvery == 0 && MayTakeLock(self, host, tuning))) {
                if (waitedLong && !host.Lock()) {
                    return false;
                }
                CombineAsSelf(self, nullptr, host, tuning, &change);
                return change.done;
            }
            for (int i = 0; i < tuning.answerPause; ++i) {
                CpuPause();
            }
        }
        change.SetOutcome(static_cast<std::uint32_t>(answered));
        return change.done;
    }

    // The slots whose changes a round has taken, and at which turns: the
    // combining thread's alone, which no other reads but one that finds it
    // dead.
    struct alignas(64) Round {
        std::atomic<std::uint64_t> inFlight;
        std::uint32_t takenTurn[SlotCount];
    };

    // Who combined last (its slot index plus one, 0 for none), and when:
    // written once a turn, read by the waiting threads now and then.
    struct alignas(64) LastCombiner {
        std::atomic<int> slot;
        std::atomic<std::int64_t> ns;
    };

    // A slot's answer: the turn answered, and the change's outcome.
    static std::uint64_t Answer(std::uint32_t turn, const Change& change) {
        return std::uint64_t{turn} << 32 | change.Outcome();
    }

    // Whether an answer has come for the turn (or for a later one, which a
    // thread sharing the slot posted).
    static bool Reached(std::uint64_t answer, std::uint32_t turn) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(answer >> 32) - turn) >= 0;
    }
    static bool Pending(std::uint32_t posted, std::uint64_t answer) {
        return posted != static_cast<std::uint32_t>(answer >> 32);
    }

    template <typename Visit> static void ForEach(std::uint64_t mask, Visit visit) {
        while (mask != 0) {
            visit(std::countr_zero(mask));
            mask &= mask - 1;
        }
    }

    int SlotsInUse() const {
        const int given = slotsGiven_.load(std::memory_order_acquire);
        return given < SlotCount ? given : SlotCount;
    }

    // The thread's slot: a new one while there are, else one whose thread
    // has ended, taken over under the lock so that no round is reading it;
    // none when every slot's thread lives.
    template <typename Host> Slot* OwnSlot(int& threadSlot, Host& host) {
        if (threadSlot >= 0) {
            return threadSlot < SlotCount ? &slots_[threadSlot] : nullptr;
        }
        threadSlot = SlotCount;
        const std::uint64_t self = host.Self();
        int given = slotsGiven_.load(std::memory_order_relaxed);
        while (given < SlotCount) {
            if (slotsGiven_.compare_exchange_weak(given, given + 1, std::memory_order_acq_rel)) {
                slots_[given].owner.store(self, std::memory_order_relaxed);
                threadSlot = given;
                return &slots_[given];
            }
        }
        if (!host.Lock()) {
            return nullptr;
        }
        for (int i = 0; i < SlotCount; ++i) {
            Slot& slot = slots_[i];
            const std::uint64_t owner = slot.owner.load(std::memory_order_relaxed);
            if (owner != 0 && !host.Alive(owner)) {
                // What its thread posted before it ended is dropped.
                answers_[i].word.store(std::uint64_t{slot.posted.load(std::memory_order_relaxed)}
                                           << 32,
                                       std::memory_order_relaxed);
                slot.posting.store(0, std::memory_order_relaxed);
                slot.owner.store(self, std::memory_order_relaxed);
                threadSlot = i;
                break;
            }
        }
        host.Unlock();
        return threadSlot < SlotCount ? &slots_[threadSlot] : nullptr;
    }

    // Whether the thread takes the lock now: it is free, and the thread that
    // combined last was this one, or that was a while ago. A thread that
    // finds another combining often posts its changes there instead of
    // taking the state over, which would move it to its own cache.
    template <typename Host> bool MayTakeLock(int self, Host& host, const CombiningTuning& tuning) {
        if (!host.LooksFree()) {
            return false;
        }
        if (last_.slot.load(std::memory_order_relaxed) != self + 1 &&
            host.Now() - last_.ns.load(std::memory_order_relaxed) < tuning.patienceNs) {
            return false;
        }
        return host.TryLock();
    }

    // Under the lock: every posted change, and `first`, the thread's own, in
    // rounds while any come; then the lock given back. A thread that posted
    // `change` takes its answer, which the rounds brought.
    template <typename Host>
    void CombineAsSelf(int self, Change* first, Host& host, const CombiningTuning& tuning,
                       Change* change = nullptr) {
        std::int64_t roundNs = 0;
        if (!CombineHeld(first, host, tuning, roundNs)) {
            return;
        }
        if (change != nullptr) {
            change->SetOutcome(
                static_cast<std::uint32_t>(answers_[self].word.load(std::memory_order_acquire)));
        }
        if (last_.slot.load(std::memory_order_relaxed) != self + 1) {
            last_.slot.store(self + 1, std::memory_order_relaxed);
        }
        // Its time kept to within a quarter of the patience, so that a thread
        // that makes changes one after another seldom takes the line from
        // the waiting threads that look at it.
        if (roundNs - last_.ns.load(std::memory_order_relaxed) > tuning.patienceNs / 4) {
            last_.ns.store(roundNs, std::memory_order_relaxed);
        }
        host.Unlock();
    }

    // Under the lock: the rounds. False when the lock was lost while waiting
    // for room (the caller then holds nothing).
    // `roundNs` takes the last round's time.
    template <typename Host>
    bool CombineHeld(Change* first, Host& host, const CombiningTuning& tuning,
                     std::int64_t& roundNs) {
        int idleLooks = 0;
        for (int round = 0; round < tuning.rounds; ++round) {
            const int slots = SlotsInUse();
            if (!host.Prepare(slots + 1)) {
                return false;
            }
            // Every slot's posted count read before any change is carried
            // out: their fetches overlap rather than come one after another.
            std::uint64_t taken = 0;
            for (int i = 0; i < slots; ++i) {
                const std::uint32_t posted = slots_[i].posted.load(std::memory_order_acquire);
                if (Pending(posted, answers_[i].word.load(std::memory_order_relaxed))) {
                    round_.takenTurn[i] = posted;
                    taken |= std::uint64_t{1} << i;
                }
            }
            if (taken == 0 && first == nullptr) {
                if (idleLooks-- <= 0) {
                    break;
                }
                CpuPause();
                continue;
            }
            // Two or more others' changes: their threads are busy, and post
            // again soon.
            idleLooks = (taken & (taken - 1)) != 0 ? tuning.idleLooks : 0;
            round_.inFlight.store(taken, std::memory_order_relaxed);
            // The changes of one round came at once: they take the round's
            // time.
            roundNs = host.BeginRound();
            if (first != nullptr) {
                host.Serve(*first);
                first = nullptr;
            }
            std::uint64_t answers[SlotCount];
            ForEach(taken, [&](int i) {
                Change change = slots_[i].asked;
                change.done = false;
                host.Serve(change);
                answers[i] = Answer(round_.takenTurn[i], change);
            });
            host.EndRound();
            ForEach(taken,
                    [&](int i) { answers_[i].word.store(answers[i], std::memory_order_release); });
            round_.inFlight.store(0, std::memory_order_relaxed);
            if (taken == 0) {
                break; // its own alone: nobody waits
            }
        }
        return true;
    }

    alignas(64) std::atomic<int> slotsGiven_;
    LastCombiner last_;
    Round round_;
    Slot slots_[SlotCount];
    // Each slot's answer, in a line of its own, which its thread looks at
    // while it waits and the combining thread writes once a change.
    struct alignas(64) AnswerLine {
        std::atomic<std::uint64_t> word;
    };
    AnswerLine answers_[SlotCount];
};

} // namespace veldrin::virtualport
