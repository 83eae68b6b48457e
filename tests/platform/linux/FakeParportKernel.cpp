#include "tests/platform/linux/FakeParportKernel.h"

#include <fcntl.h>
#include <iomanip>
#include <sys/ioctl.h>

// linux/ppdev.h builds its request numbers with the _IO macros of sys/ioctl.h.
#include <linux/ppdev.h>

namespace veldrin::testing {
namespace {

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
    default:
        return "ioctl " + std::to_string(request);
    }
}

class FakePpdevSystemCalls final : public PpdevSystemCalls {
public:
    explicit FakePpdevSystemCalls(FakeParportKernel& kernel) : kernel_(kernel) {}

    SystemCallResult Open(const char* path, int flags) override {
        const SystemCallResult result = kernel_.Record({"open", -1, flags, path});
        return result.Failed() ? result : SystemCallResult{kernel_.NextDescriptor(), 0};
    }

    SystemCallResult Ioctl(int descriptor, unsigned long request, void* argument) override {
        const bool carriesByte = request == PPWDATA || request == PPWCONTROL;
        const int byte = carriesByte ? *static_cast<const unsigned char*>(argument) : -1;
        return kernel_.Record({RequestName(request), descriptor, byte, ""});
    }

    SystemCallResult Close(int descriptor) override {
        return kernel_.Record({"close", descriptor, -1, ""});
    }

private:
    FakeParportKernel& kernel_;
};

} // namespace

std::ostream& operator<<(std::ostream& out, const SystemCall& call) {
    out << call.name;
    if (call.name == "open") {
        return out << "(" << call.path << ", flags 0" << std::oct << call.argument << std::dec
                   << ")";
    }
    out << "(fd " << call.descriptor;
    if (call.argument >= 0) {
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

void FakeParportKernel::FailNext(const std::string& name, int error) {
    failures_[name].push_back(error);
}

std::unique_ptr<PpdevSystemCalls> FakeParportKernel::SystemCalls() {
    return std::make_unique<FakePpdevSystemCalls>(*this);
}

SystemCallResult FakeParportKernel::Record(SystemCall call) {
    auto& queued = failures_[call.name];
    calls_.push_back(std::move(call));
    if (queued.empty()) {
        return {0, 0};
    }
    const int error = queued.front();
    queued.pop_front();
    return {-1, error};
}

} // namespace veldrin::testing
