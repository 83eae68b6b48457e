#pragma once

#include "platform/linux/InterruptTimer.h"

#include <chrono>
#include <csignal>
#include <ctime>

namespace veldrin {

// A POSIX timer on the monotonic clock that sends SIGALRM to the thread that
// created it, first after `after` and then every RepeatEvery until it is
// destroyed: a call the thread enters just after one interruption is cut short
// by the next. While it exists SIGALRM is unblocked in the thread and caught
// by a handler that does nothing and does not restart calls; destruction
// deletes the timer, then gives back the thread's signal mask and the
// previous handler.
class ThreadInterruptTimer final : public InterruptTimer {
public:
    static constexpr std::chrono::milliseconds RepeatEvery{100};

    // Throws std::system_error when the system has no timer to give.
    explicit ThreadInterruptTimer(std::chrono::milliseconds after);
    ~ThreadInterruptTimer() override;
    ThreadInterruptTimer(const ThreadInterruptTimer&) = delete;
    ThreadInterruptTimer& operator=(const ThreadInterruptTimer&) = delete;

    [[nodiscard]] bool RanOut() const override;

private:
    std::chrono::steady_clock::time_point deadline_;
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
    timer_t timer_{};
};

} // namespace veldrin
