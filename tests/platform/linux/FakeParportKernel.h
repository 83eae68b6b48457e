#pragma once

#include "platform/linux/PpdevSystemCalls.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace veldrin::testing {

// One system call as the fake kernel saw it.
struct SystemCall {
    std::string name;    // "open", "close", or the ioctl request: "PPCLAIM", "PPWDATA", ...
    int descriptor = -1; // the descriptor acted on; -1 for open
    int argument = -1;   // open's flags, or the byte a register ioctl carries; -1 otherwise
    std::string path;    // the path open was given

    friend bool operator==(const SystemCall&, const SystemCall&) = default;
};

std::ostream& operator<<(std::ostream& out, const SystemCall& call);

inline constexpr const char* TestDevice = "/dev/parport0";

SystemCall OpenCall(const std::string& path = TestDevice);
SystemCall ClaimCall(int descriptor);
SystemCall ReleaseCall(int descriptor);
SystemCall WriteDataCall(int descriptor, int value);
SystemCall WriteControlCall(int descriptor, int value);
SystemCall CloseCall(int descriptor);
SystemCall DataDirectionCall(int descriptor, int reverse);
SystemCall ReadDataCall(int descriptor);
SystemCall ReadStatusCall(int descriptor);

// Stands in for the kernel under the ppdev port writer: it records every call
// in order, hands out descriptors from 3 upwards, and fails the calls it is
// told to. It outlives the writer, so a test also sees what the writer does
// when it is destroyed.
class FakeParportKernel {
public:
    // The next call named `name` (as in SystemCall) fails with `error`. Called
    // again, it queues a further failure for the call after that. An EINTR so
    // queued stands for a signal other than the interrupt timer's.
    void FailNext(const std::string& name, int error);

    // Another holder keeps the port from now on: each claim blocks until the
    // running interrupt timer runs out, and then fails with EINTR. A claim
    // with no timer running would block for ever; the fake fails the test.
    void HoldPort() { held_ = true; }

    // The interrupt timers started so far, by their time, and how many of
    // them still run.
    [[nodiscard]] const std::vector<std::chrono::milliseconds>& TimersStarted() const {
        return timersStarted_;
    }
    [[nodiscard]] int TimersRunning() const { return timersRunning_; }

    // System calls whose every call lands in this kernel.
    [[nodiscard]] std::unique_ptr<PpdevSystemCalls> SystemCalls();

    [[nodiscard]] const std::vector<SystemCall>& Calls() const { return calls_; }

    // What PPRDATA and PPRSTATUS read from now on.
    void AnswerReads(std::uint8_t data, std::uint8_t status) {
        data_ = data;
        status_ = status;
    }
    [[nodiscard]] std::uint8_t Answer(bool data) const { return data ? data_ : status_; }

    // Used by the fake system calls: records a call and gives its result, 0
    // or the failure queued for it; and hands out the next free descriptor.
    SystemCallResult Record(SystemCall call);
    [[nodiscard]] int NextDescriptor() { return nextDescriptor_++; }
    [[nodiscard]] std::unique_ptr<InterruptTimer> StartTimer(std::chrono::milliseconds after);

private:
    class FakeTimer;

    std::vector<SystemCall> calls_;
    bool held_ = false;
    std::vector<std::chrono::milliseconds> timersStarted_;
    int timersRunning_ = 0;
    bool* runningTimerRanOut_ = nullptr; // the running timer's state
    std::map<std::string, std::deque<int>> failures_;
    int nextDescriptor_ = 3;
    std::uint8_t data_ = 0;
    std::uint8_t status_ = 0;
};

} // namespace veldrin::testing
