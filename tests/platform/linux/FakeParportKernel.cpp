/*
 * Plays the kernel's part in memory, so that code written for a ppdev device can run in a test
 * without a port. The system-call object turns each open, ioctl and close into a SystemCall record
 * and hands it to Record, which logs it and settles the result: success, a queued failure or a
 * blocked claim. No real time passes: a timer only lends the kernel a flag, and a claim on a held
 * port sets it. The call builders produce the records a test expects, so they must fill the fields
 * just as the system calls do.
 */
#include "tests/platform/linux/FakeParportKernel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <iomanip>
#include <sys/ioctl.h>

// linux/ppdev.h builds its request numbers with the _IO macros of sys/ioctl.h.
#include <linux/ppdev.h>

namespace veldrin::testing {
namespace {

// The names double as the keys that FailNext queues failures under, so a changed spelling would
// leave a queued failure unused.
std::string RequestName(unsigned long request) {
    switch (request) {
    case PPCLAIM:
        return "PPCLAIM";
    case PPRELEASE:
        return "PPRELEASE";
    case PPEXCL:
        return "PPEXCL";
    case PPWDATA:
        return "PPWDATA";
    case PPWCONTROL:
        return "PPWCONTROL";
    case PPRDATA:
        return "PPRDATA";
    case PPRSTATUS:
        return "PPRSTATUS";
    case PPDATADIR:
        return "PPDATADIR";
    default:
        return "ioctl " + std::to_string(request);
    }
}

class FakePpdevSystemCalls final : public PpdevSystemCalls {
public:
    explicit FakePpdevSystemCalls(FakeParportKernel& kernel) : kernel_(kernel) {}

    SystemCallResult Open(const char* path, int flags) override {
        const SystemCallResult result = kernel_.Record({"open", -1, flags, path});
        // A descriptor is taken only when the open succeeds: after one failed open, the next open
        // still gets 3.
        return result.Failed() ? result : SystemCallResult{kernel_.NextDescriptor(), 0};
    }

    SystemCallResult Ioctl(int descriptor, unsigned long request, void* argument) override {
        // The type behind the pointer depends on the request: one byte for the register writes, an
        // int for PPDATADIR. Other requests are logged with -1, the mark for no argument.
        const bool carriesByte = request == PPWDATA || request == PPWCONTROL;
        int carried = carriesByte ? *static_cast<const unsigned char*>(argument) : -1;
        if (request == PPDATADIR) {
            carried = *static_cast<const int*>(argument);
        }
        const SystemCallResult result =
            kernel_.Record({RequestName(request), descriptor, carried, ""});
        // A failed read leaves the caller's byte untouched.
        if (!result.Failed() && (request == PPRDATA || request == PPRSTATUS)) {
            *static_cast<unsigned char*>(argument) = kernel_.Answer(request == PPRDATA);
        }
        return result;
    }

    SystemCallResult Close(int descriptor) override {
        return kernel_.Record({"close", descriptor, -1, ""});
    }

    std::unique_ptr<InterruptTimer> StartInterruptTimer(std::chrono::milliseconds after) override {
        return kernel_.StartTimer(after);
    }

private:
    FakeParportKernel& kernel_;
};

} // namespace

// Lends the kernel the address of its own flag for as long as it lives, which is why it cannot be
// copied and must not outlive the kernel.
class FakeParportKernel::FakeTimer final : public InterruptTimer {
public:
    explicit FakeTimer(FakeParportKernel& kernel) : kernel_(kernel) {
        kernel_.runningTimerRanOut_ = &ranOut_;
        ++kernel_.timersRunning_;
    }
    ~FakeTimer() override {
        kernel_.runningTimerRanOut_ = nullptr;
        --kernel_.timersRunning_;
    }
    FakeTimer(const FakeTimer&) = delete;
    FakeTimer& operator=(const FakeTimer&) = delete;

    [[nodiscard]] bool RanOut() const override { return ranOut_; }

private:
    FakeParportKernel& kernel_;
    bool ranOut_ = false;
};

std::unique_ptr<InterruptTimer> FakeParportKernel::StartTimer(std::chrono::milliseconds after) {
    EXPECT_EQ(timersRunning_, 0) << "a second interrupt timer while one runs";
    timersStarted_.push_back(after);
    return std::make_unique<FakeTimer>(*this);
}

std::ostream& operator<<(std::ostream& out, const SystemCall& call) {
    out << call.name;
    if (call.name == "open") {
        return out << "(" << call.path << ", flags 0" << std::oct << call.argument << std::dec
                   << ")";
    }
    out << "(fd " << call.descriptor;
    if (call.argument >= 0) {
        // The width lasts for one output only, but base and fill stick to the stream, so both are
        // put back. A value of 15 prints as 0x0f.
        out << ", 0x" << std::hex << std::setw(2) << std::setfill('0') << call.argument << std::dec
            << std::setfill(' ');
    }
    return out << ")";
}

SystemCall OpenCall(const std::string& path) {
    return {"open", -1, O_RDWR | O_CLOEXEC, path};
}
SystemCall ClaimCall(int descriptor) {
    return {"PPCLAIM", descriptor, -1, ""};
}
SystemCall ReleaseCall(int descriptor) {
    return {"PPRELEASE", descriptor, -1, ""};
}
SystemCall WriteDataCall(int descriptor, int value) {
    return {"PPWDATA", descriptor, value, ""};
}
SystemCall WriteControlCall(int descriptor, int value) {
    return {"PPWCONTROL", descriptor, value, ""};
}
SystemCall CloseCall(int descriptor) {
    return {"close", descriptor, -1, ""};
}
SystemCall DataDirectionCall(int descriptor, int reverse) {
    return {"PPDATADIR", descriptor, reverse, ""};
}
SystemCall ReadDataCall(int descriptor) {
    return {"PPRDATA", descriptor, -1, ""};
}
SystemCall ReadStatusCall(int descriptor) {
    return {"PPRSTATUS", descriptor, -1, ""};
}

void FakeParportKernel::FailNext(const std::string& name, int error) {
    failures_[name].push_back(error);
}

std::unique_ptr<PpdevSystemCalls> FakeParportKernel::SystemCalls() {
    return std::make_unique<FakePpdevSystemCalls>(*this);
}

SystemCallResult FakeParportKernel::Record(SystemCall call) {
    // The queue is looked up, and the name compared, before the record is moved into the log,
    // because the move may empty the name.
    auto& queued = failures_[call.name];
    const bool claim = call.name == "PPCLAIM";
    calls_.push_back(std::move(call));
    // Queued failures come before the held port, so a claim can be interrupted while the timer has
    // not yet run out.
    if (queued.empty()) {
        if (claim && held_) {
            // Blocked until the timer's signal cuts the claim short.
            if (runningTimerRanOut_ == nullptr) {
                ADD_FAILURE() << "the claim blocks on a held port with no timer to end it";
            } else {
                *runningTimerRanOut_ = true;
            }
            return {-1, EINTR};
        }
        return {0, 0};
    }
    const int error = queued.front();
    queued.pop_front();
    return {-1, error};
}

} // namespace veldrin::testing
