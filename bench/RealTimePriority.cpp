/*
 * Switches the calling thread to SCHED_RR and back, with the refusal text doubling as the record
 * of whether the switch happened.
 */
#include "bench/RealTimePriority.h"

#include <cerrno>
#include <system_error>

namespace veldrin::bench {

RealTimePriority::RealTimePriority() {
    pthread_getschedparam(pthread_self(), &previousPolicy_, &previousParameters_);
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_min(SCHED_RR);
    // The pthread calls return their error number instead of setting errno.
    const int error = pthread_setschedparam(pthread_self(), SCHED_RR, &realTime);
    if (error == EPERM) {
        refusal_ = "this user may not set a real-time priority (EPERM): run as root, or allow "
                   "one with an rtprio limit in /etc/security/limits.conf";
    } else if (error != 0) {
        refusal_ = "SCHED_RR was refused: " + std::generic_category().message(error);
    }
}

// Has to run on the thread that constructed the object, since pthread_self() names whichever
// thread is here.
RealTimePriority::~RealTimePriority() {
    if (refusal_.empty()) {
        pthread_setschedparam(pthread_self(), previousPolicy_, &previousParameters_);
    }
}

} // namespace veldrin::bench
