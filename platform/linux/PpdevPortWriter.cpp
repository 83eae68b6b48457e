#include "platform/linux/PpdevPortWriter.h"

#include "platform/linux/LinuxPpdevSystemCalls.h"
#include "platform/linux/PortError.h"
#include "platform/linux/PpdevErrorMessage.h"

#include "driver/OperationStopped.h"
#include "driver/PortRegisters.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>

// linux/ppdev.h builds its request numbers with the _IO macros of sys/ioctl.h.
#include <linux/ppdev.h>

namespace veldrin {
namespace {

struct RegisterWrite {
    unsigned long request;
    PpdevStep step;
};

// PPWDATA puts the byte on pins 2-9 as it is. PPWCONTROL writes the control
// register's raw bits 0-3 with no inversion of its own, so the driver's values
// (bit 0 set gives pin 1 low) reach the connector unchanged.
std::optional<RegisterWrite> RegisterWriteFor(std::uint16_t port) {
    switch (port) {
    case DataPort:
        return RegisterWrite{PPWDATA, PpdevStep::WriteData};
    case ControlPort:
        return RegisterWrite{PPWCONTROL, PpdevStep::WriteControl};
    default:
        return std::nullopt;
    }
}

} // namespace

PpdevPortWriter::PpdevPortWriter(std::string device, std::unique_ptr<PpdevSystemCalls> calls)
    : device_(std::move(device)), calls_(std::move(calls)) {}

PpdevPortWriter::~PpdevPortWriter() {
    if (descriptor_) {
        // Nothing can be done about a failure here; closing releases the port
        // in any case.
        calls_->Ioctl(*descriptor_, PPRELEASE, nullptr);
        calls_->Close(*descriptor_);
    }
}

std::unique_ptr<PpdevSystemCalls> PpdevPortWriter::RealSystemCalls() {
    return std::make_unique<LinuxPpdevSystemCalls>();
}

void PpdevPortWriter::Bind() {
    if (!descriptor_) {
        descriptor_ = OpenAndClaim();
    }
}

void PpdevPortWriter::PortOut(std::uint16_t port, std::uint8_t value) {
    const auto write = RegisterWriteFor(port);
    if (!write) {
        throw std::invalid_argument(UnknownPortMessage(device_, port));
    }
    Bind();
    if (port == ControlPort) {
        // PPWCONTROL keeps bit 5 as it is (and warns of one set in its
        // value): the data lines turn through PPDATADIR alone.
        const bool in = (value & ControlDataLinesIn) != 0;
        if (in != dataLinesIn_) {
            SetDataDirection(in);
        }
        value = static_cast<std::uint8_t>(value & ~ControlDataLinesIn);
    }
    unsigned char byte = value;
    const SystemCallResult result = calls_->Ioctl(*descriptor_, write->request, &byte);
    if (result.Failed()) {
        throw PortError(PpdevErrorMessage(device_, write->step, result.error));
    }
}

void PpdevPortWriter::SetDataDirection(bool in) {
    int reverse = in ? 1 : 0;
    const SystemCallResult result = calls_->Ioctl(*descriptor_, PPDATADIR, &reverse);
    if (result.Failed()) {
        throw PortError(PpdevErrorMessage(device_, PpdevStep::TurnDataLines, result.error));
    }
    dataLinesIn_ = in;
}

std::uint8_t PpdevPortWriter::PortIn(std::uint16_t port) {
    if (port != DataPort && port != StatusPort) {
        throw std::invalid_argument(UnreadablePortMessage(device_, port));
    }
    Bind();
    const bool data = port == DataPort;
    unsigned char byte = 0;
    const SystemCallResult result = calls_->Ioctl(*descriptor_, data ? PPRDATA : PPRSTATUS, &byte);
    if (result.Failed()) {
        throw PortError(PpdevErrorMessage(
            device_, data ? PpdevStep::ReadData : PpdevStep::ReadStatus, result.error));
    }
    return byte;
}

int PpdevPortWriter::OpenAndClaim() {
    const SystemCallResult opened = calls_->Open(device_.c_str(), O_RDWR | O_CLOEXEC);
    if (opened.Failed()) {
        throw PortError(PpdevErrorMessage(device_, PpdevStep::Open, opened.error));
    }
    const int descriptor = opened.value;

    // No PPEXCL: an exclusive claim fails whenever the printer driver lp is
    // loaded. The claim waits while another holder has the port (lp printing,
    // or a second panel); the interrupt timer ends that wait after
    // ClaimPatience with EINTR, and the user is told. An EINTR from a signal
    // that closes the program ends the wait too; one from any other signal
    // only makes the claim again.
    //
    // Claiming restores the handle's saved control value, which for a new
    // handle is 0x0C: pin 1, the module's E line, goes high until the first
    // control write brings it down.
    const auto stopping = [this] { return stopClaiming_ && stopClaiming_(); };
    SystemCallResult claimed;
    bool gaveUp = false;
    bool stopped = false;
    {
        const auto patience = calls_->StartInterruptTimer(ClaimPatience);
        do {
            // A signal that came just before the claim leaves it to the
            // patience's timer: bounded either way.
            stopped = stopping();
            if (stopped) {
                break;
            }
            claimed = calls_->Ioctl(descriptor, PPCLAIM, nullptr);
            gaveUp = claimed.Failed() && claimed.error == EINTR && patience->RanOut();
        } while (claimed.Failed() && claimed.error == EINTR && !gaveUp);
    }
    if (stopped) {
        calls_->Close(descriptor);
        throw OperationStopped();
    }
    if (claimed.Failed()) {
        calls_->Close(descriptor);
        throw PortError(gaveUp ? PortInUseMessage(device_, ClaimPatience)
                               : PpdevErrorMessage(device_, PpdevStep::Claim, claimed.error));
    }
    return descriptor;
}

} // namespace veldrin
