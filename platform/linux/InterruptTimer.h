#pragma once

namespace veldrin {

// A running timer that cuts a blocking system call of the thread that started
// it short: once its time is up, the call fails with EINTR. RanOut() tells
// such an EINTR from one that any other signal gave.
class InterruptTimer {
public:
    virtual ~InterruptTimer() = default;
    [[nodiscard]] virtual bool RanOut() const = 0;
};

} // namespace veldrin
