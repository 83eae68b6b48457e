#include "platform/linux/ThreadInterruptTimer.h"

#include <cerrno>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

// glibc 2.36 names the target thread's field only by its inner name.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace veldrin {
namespace {

constexpr int InterruptSignal = SIGALRM;

// Catching the signal is all it takes: the kernel then ends the blocking call
// with EINTR.
void Ignore(int /*signal*/) {}

timespec Timespec(std::chrono::nanoseconds span) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

} // namespace

ThreadInterruptTimer::ThreadInterruptTimer(std::chrono::milliseconds after)
    : deadline_(std::chrono::steady_clock::now() + after) {
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the interrupted call must return
    sigaction(InterruptSignal, &action, &previousAction_);

    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, InterruptSignal);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, &previousMask_);

    // To this thread alone: a signal for the process could land on any of the
    // toolkit's threads and leave this one blocked.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = InterruptSignal;
    event.sigev_notify_thread_id = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        sigaction(InterruptSignal, &previousAction_, nullptr);
        throw std::system_error(error, std::generic_category(), "timer_create");
    }
    const itimerspec schedule{Timespec(RepeatEvery), Timespec(after)};
    timer_settime(timer_, 0, &schedule, nullptr);
}

ThreadInterruptTimer::~ThreadInterruptTimer() {
    // A signal the timer sent before its deletion has been taken by the
    // handler by the time timer_delete returns: it was aimed at this thread,
    // unblocked. So none is left for the previous handler.
    timer_delete(timer_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    sigaction(InterruptSignal, &previousAction_, nullptr);
}

bool ThreadInterruptTimer::RanOut() const {
    // The timer fires on the same clock, so after its first signal this holds.
    return std::chrono::steady_clock::now() >= deadline_;
}

} // namespace veldrin
