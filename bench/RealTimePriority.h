#pragma once

#include <pthread.h>

#include <string>

namespace veldrin::bench {

// Runs the calling thread under SCHED_RR at the lowest real-time priority for
// this object's lifetime, where the system allows it, and puts its earlier
// policy back after. Under a real-time policy the kernel applies no timer
// slack to the thread's sleeps and wakes it ahead of every normal thread.
class RealTimePriority {
public:
    RealTimePriority();
    ~RealTimePriority();

    RealTimePriority(const RealTimePriority&) = delete;
    RealTimePriority& operator=(const RealTimePriority&) = delete;

    // Empty when the thread runs under SCHED_RR; otherwise why it does not.
    [[nodiscard]] const std::string& Refusal() const { return refusal_; }

private:
    int previousPolicy_ = SCHED_OTHER;
    sched_param previousParameters_{};
    std::string refusal_;
};

} // namespace veldrin::bench
