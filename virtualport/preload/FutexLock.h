#pragma once

#include <atomic>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veldrin::virtualport {

// A lock made of one word and the futex system call, for whatever shares
// the library's memory: the threads of a process, and a child made by
// clone(CLONE_VM) without CLONE_THREAD or by vfork, which is another process
// on the same memory. The C library's mutexes cannot serve such a child: it
// runs on its parent's thread block, which tells the C library that the
// process has a single thread, and the parent's unlock then wakes nobody.
// Nothing here touches thread-local storage. The caller keeps errno: the
// futex call may change it.
class FutexLock {
public:
    void Lock() noexcept {
        std::uint32_t expected = Free;
        if (state_.compare_exchange_strong(expected, Taken, std::memory_order_acquire)) {
            return;
        }
        while (state_.exchange(Contended, std::memory_order_acquire) != Free) {
            ::syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, Contended, nullptr, nullptr, 0);
        }
    }

    void Unlock() noexcept {
        if (state_.exchange(Free, std::memory_order_release) == Contended) {
            ::syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    }

    // In a forked child, whose only thread is the one that forked: the lock
    // as new, whoever held it in the parent.
    void Reset() noexcept { state_.store(Free, std::memory_order_relaxed); }

private:
    static constexpr std::uint32_t Free = 0;
    static constexpr std::uint32_t Taken = 1;
    static constexpr std::uint32_t Contended = 2; // taken, and someone waits
    std::atomic<std::uint32_t> state_{Free};
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// Holds a FutexLock for its scope.
class FutexGuard {
public:
    explicit FutexGuard(FutexLock& lock) noexcept : lock_(lock) { lock_.Lock(); }
    ~FutexGuard() { lock_.Unlock(); }
    FutexGuard(const FutexGuard&) = delete;
    FutexGuard& operator=(const FutexGuard&) = delete;

private:
    FutexLock& lock_;
};

} // namespace veldrin::virtualport
