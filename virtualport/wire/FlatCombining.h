#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

// Changes of a shared port that one thread carries out for the others (flat
// combining): while one combines, the others post their changes in slots of
// their own and wait, and it carries them out in rounds, under the caller's
// lock, the port's state and its ring staying in that thread's cache
// instead of moving to each thread in turn. Alone, a thread carries its own
// change out at once.
//
// Standard atomics only, no heap, no exceptions, no thread-local storage: the
// caller keeps each thread's slot index and hands it in, and gives the lock,
// the clock and the work as a host object. The state is trivially
// destructible, so it may live anywhere, a handler running during the
// program's exit included.
//
// A host offers, for one combining turn:
//   bool Lock();                 the caller's lock; false: it cannot be taken
//   void Unlock();
//   std::int64_t BeginRound();   the round's time, the clock read once
//   void Serve(Change&);         carries one change out, under the lock,
//                                setting its `done`
//   void EndRound();
//   std::int64_t Now();          the clock, for the combining thread's patience
// A Change is trivially copyable and has a `bool done`.
namespace veldrin::virtualport {

inline void CpuPause() {
    __builtin_ia32_pause();
}

// How the combining goes; the defaults suit a change that takes a fraction
// of a microsecond.
struct CombiningTuning {
    // A thread waits this many looks for a combining thread, then combines
    // itself: one that a raw clone left behind in a child of one thread never
    // comes back. Two at once take turns on the caller's lock, under which a
    // change is seen done.
    int waitLooks = 200'000;
    // At most this many rounds for one thread that combines, so that it gets
    // back to its own program.
    int rounds = 256;
    // How long the last thread that combined keeps the part before another
    // takes it: a thread that makes changes one after another does so again
    // within this.
    std::int64_t patienceNs = 2'000;
    // A thread that waits for its answer looks again after this many pauses,
    // and whether it may combine itself every this many looks.
    int answerPause = 4;
    int combineLookEvery = 64;
};

template <typename Change, int Slots> class FlatCombining {
public:
    static constexpr int SlotCount = Slots;
    // A thread's slot index before it has one.
    static constexpr int NoSlot = -1;

    // A change carried out by whichever thread combines: this one, with its
    // own first, when it may; else posted in the thread's own slot, and
    // waited for. `threadSlot` is the thread's own index (NoSlot at first);
    // a thread beyond the slots carries its own change out alone.
    template <typename Host>
    bool CarryOut(int& threadSlot, Change& change, Host& host, const CombiningTuning& tuning = {}) {
        Slot* own = OwnSlot(threadSlot);
        if (own == nullptr) {
            change.done = false;
            if (host.Lock()) {
                host.BeginRound();
                host.Serve(change);
                host.EndRound();
                host.Unlock();
            }
            return change.done;
        }
        if (MayCombine(threadSlot, host, tuning)) {
            CombineAsSelf(threadSlot, &change, host, tuning);
            return change.done;
        }
        const std::uint32_t turn = own->posted.load(std::memory_order_relaxed) + 1;
        own->asked = change;
        own->posted.store(turn, std::memory_order_release);
        // Its answer comes in a line of its own, which looking at costs the
        // combining thread nothing until it writes there: short pauses, so
        // that the thread goes on as soon as it can.
        for (int look = 0; own->answered.load(std::memory_order_acquire) != turn; ++look) {
            if (look >= tuning.waitLooks) {
                CombineAll(nullptr, host, tuning);
                continue;
            }
            // Whether it may combine itself, seldom: that asks for the lines
            // the combining thread writes at each of its turns.
            if (look % tuning.combineLookEvery == tuning.combineLookEvery - 1 &&
                MayCombine(threadSlot, host, tuning)) {
                CombineAsSelf(threadSlot, nullptr, host, tuning);
                continue;
            }
            for (int i = 0; i < tuning.answerPause; ++i) {
                CpuPause();
            }
        }
        change = own->outcome;
        return change.done;
    }

    // In a forked child, whose only thread is the one that forked: nobody
    // combines, and what other threads posted is theirs, which the child has
    // not.
    void ResetInChild() {
        busy_.store(false, std::memory_order_relaxed);
        for (Slot& slot : slots_) {
            slot.answered.store(slot.posted.load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
        }
    }

private:
    // A thread's slot, two cache lines: the one its thread writes when it
    // posts a change, and the one the combining thread writes its outcome
    // into, so that neither takes the other's line while it waits or works.
    // A change is posted when `posted` moves on, and done when `answered`
    // catches up.
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> posted;
        Change asked;
        alignas(64) std::atomic<std::uint32_t> answered;
        Change outcome;
    };

    Slot* OwnSlot(int& threadSlot) {
        if (threadSlot < 0) {
            const int given = slotsGiven_.fetch_add(1, std::memory_order_relaxed);
            threadSlot = given < SlotCount ? given : SlotCount;
        }
        return threadSlot < SlotCount ? &slots_[threadSlot] : nullptr;
    }

    // Every posted change, in turn, under the lock, and those that come
    // meanwhile, round after round while any come: the thread that combines
    // goes on doing so for the others, the state staying in its cache, until
    // a round finds nothing. `first`, the thread's own, goes first. Returns
    // the time of the last round.
    template <typename Host>
    std::int64_t CombineAll(Change* first, Host& host, const CombiningTuning& tuning) {
        const bool held = host.Lock();
        std::int64_t nowNs = 0;
        if (first != nullptr) {
            first->done = false;
            if (held) {
                nowNs = host.BeginRound();
                host.Serve(*first);
            }
        }
        const int slots = std::min(slotsGiven_.load(std::memory_order_relaxed), SlotCount);
        for (int round = 0; round < tuning.rounds; ++round) {
            // Every slot's posted count read before any change is carried
            // out: their fetches overlap rather than come one after another.
            std::uint32_t posted[SlotCount];
            for (int i = 0; i < slots; ++i) {
                posted[i] = slots_[i].posted.load(std::memory_order_acquire);
            }
            // The changes of one round came at once: they take the round's
            // time.
            if (held && (round > 0 || first == nullptr)) {
                nowNs = host.BeginRound();
            }
            bool served = false;
            for (int i = 0; i < slots; ++i) {
                Slot& slot = slots_[i];
                if (posted[i] == slot.answered.load(std::memory_order_relaxed)) {
                    continue;
                }
                slot.outcome = slot.asked;
                slot.outcome.done = false;
                if (held) {
                    host.Serve(slot.outcome);
                }
                slot.answered.store(posted[i], std::memory_order_release);
                served = true;
            }
            if (held) {
                host.EndRound();
            }
            if (!served) {
                break;
            }
        }
        if (held) {
            host.Unlock();
        }
        return nowNs;
    }

    // Whether the thread may combine now: the combining flag is free, and
    // the thread that combined last was this one, or that was a while ago.
    // A thread that finds another combining often posts its changes there
    // instead of taking the state over, which would move it to its own
    // cache.
    template <typename Host> bool MayCombine(int self, Host& host, const CombiningTuning& tuning) {
        if (busy_.load(std::memory_order_relaxed)) {
            return false;
        }
        if (lastCombiner_.load(std::memory_order_relaxed) != self + 1 &&
            host.Now() - lastCombineNs_.load(std::memory_order_relaxed) < tuning.patienceNs) {
            return false;
        }
        return !busy_.exchange(true, std::memory_order_acquire);
    }

    template <typename Host>
    void CombineAsSelf(int self, Change* first, Host& host, const CombiningTuning& tuning) {
        const std::int64_t nowNs = CombineAll(first, host, tuning);
        if (lastCombiner_.load(std::memory_order_relaxed) != self + 1) {
            lastCombiner_.store(self + 1, std::memory_order_relaxed);
        }
        lastCombineNs_.store(nowNs, std::memory_order_relaxed);
        busy_.store(false, std::memory_order_release);
    }

    // All zero at first, as a static or a new shared region leaves it.
    std::atomic<bool> busy_;
    std::atomic<int> slotsGiven_;
    // Who combined last (its slot index plus one, 0 for none), and when.
    std::atomic<int> lastCombiner_;
    std::atomic<std::int64_t> lastCombineNs_;
    Slot slots_[SlotCount];
};

} // namespace veldrin::virtualport
