#include "virtualport/ppdev/PpdevPort.h"

#include <algorithm>
#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>

namespace veldrin::virtualport {

namespace {

// Debian's kernels count time in jiffies at 250 a second: a time-out is kept
// in whole jiffies, rounded up from the microseconds asked for.
constexpr std::int64_t JiffiesPerSecond = 250;
constexpr std::int64_t MicrosecondsPerJiffy = 1'000'000 / JiffiesPerSecond;
// A device's time-out until the program sets one.
constexpr std::int64_t DefaultTimeoutJiffies = 5 * JiffiesPerSecond;

// A PC-style port that can turn its data lines around (PS/2), as parport_pc
// finds one: its SPP registers are safe to touch in an interrupt too.
constexpr int PortModes = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_SAFEININT;

// The control register's bits that parport_pc writes on a port without an
// interrupt line: all but the interrupt enable (bit 4).
constexpr std::uint8_t WritableControl = 0xEF;
constexpr std::uint8_t DirectionBit = 0x20; // data lines in
constexpr std::uint8_t ControlLines = 0x0F; // Strobe, Auto Feed, Init, Select In

// The kernel's IEEE 1284 phases that a program sees (enum ieee1284_phase,
// which the kernel keeps to itself): forward idle and reverse idle.
constexpr int PhaseForwardIdle = 1;
constexpr int PhaseReverseIdle = 5;

// The phase a mode starts in: the reverse idle phase for the modes that
// read, the forward one for the others.
int InitialPhase(int mode) {
    switch (mode & ~(IEEE1284_DEVICEID | IEEE1284_ADDR)) {
    case IEEE1284_MODE_NIBBLE:
    case IEEE1284_MODE_BYTE:
        return PhaseReverseIdle;
    default:
        return PhaseForwardIdle;
    }
}

Reply Ok(std::int32_t value = 0, std::int64_t value2 = 0) {
    return {0, value, value2};
}

Reply Fail(int error) {
    return {error, 0, 0};
}

bool IsWrite(Operation operation) {
    return operation == Operation::WriteData || operation == Operation::WriteControl ||
           operation == Operation::FrobControl;
}

} // namespace

void PpdevPort::Open(HandleId handle) {
    Descriptor descriptor;
    descriptor.mode = IEEE1284_MODE_COMPAT;
    descriptor.phase = InitialPhase(descriptor.mode);
    descriptors_[handle] = descriptor;
}

PpdevPort::Outcome PpdevPort::Handle(HandleId handle, const virtualport::Request& request,
                                     std::int64_t timeNs) {
    if (descriptors_.find(handle) == descriptors_.end()) {
        Open(handle);
    }
    Descriptor& descriptor = descriptors_[handle];
    const bool held = owner_ == handle;
    // The calls that need no claim.
    switch (request.operation) {
    case Operation::State:
        return {Ok(held ? 1 : 0), {}};
    case Operation::Claim: {
        const bool waits = std::find(waiting_.begin(), waiting_.end(), handle) != waiting_.end();
        if (held || waits) {
            return {Fail(EINVAL), {}};
        }
        if (const auto error = Register(descriptor)) {
            return {Fail(*error), {}};
        }
        if (owner_) {
            waiting_.push_back(handle);
            return {std::nullopt, {}};
        }
        GiveTo(handle, timeNs);
        return {Ok(), {}};
    }
    case Operation::Exclusive:
        // Only before the first claim registers the device; afterwards a
        // second PPEXCL on an exclusive device is harmless.
        if (descriptor.registered) {
            return {descriptor.exclusive ? Ok() : Fail(EINVAL), {}};
        }
        descriptor.exclusive = true;
        return {Ok(), {}};
    case Operation::SetMode:
        descriptor.mode = request.argument;
        descriptor.phase = InitialPhase(request.argument);
        return {Ok(), {}};
    case Operation::GetMode:
        return {Ok(descriptor.mode), {}};
    case Operation::SetPhase:
        descriptor.phase = request.argument;
        return {Ok(), {}};
    case Operation::GetPhase:
        return {Ok(descriptor.phase), {}};
    case Operation::GetModes:
        return {Ok(PortModes), {}};
    case Operation::SetFlags:
        descriptor.flags = request.argument & PP_FLAGMASK;
        return {Ok(), {}};
    case Operation::GetFlags:
        return {Ok(descriptor.flags), {}};
    default:
        break;
    }
    if (!held) {
        if (IsWrite(request.operation)) {
            // A write is only sent by a process that saw its descriptor hold
            // the port; another process sharing the descriptor let it go.
            ++droppedWrites_;
        }
        return {Fail(EINVAL), {}};
    }
    if (request.operation == Operation::Release) {
        LetGo(handle);
        return {Ok(), GrantNext(timeNs)};
    }
    if (request.operation == Operation::Yield) {
        if (waiting_.empty()) {
            return {Ok(), {}};
        }
        LetGo(handle);
        waiting_.push_back(handle);
        return {std::nullopt, GrantNext(timeNs)};
    }
    return {Claimed(handle, request, timeNs), {}};
}

Reply PpdevPort::Claimed(HandleId handle, const virtualport::Request& request,
                         std::int64_t timeNs) {
    Descriptor& descriptor = descriptors_[handle];
    switch (request.operation) {
    case Operation::WriteData:
        port_.Write(module::PortRegister::Data, request.value, timeNs);
        return Ok();
    case Operation::WriteControl:
        WriteControl(request.value, timeNs);
        return Ok();
    case Operation::FrobControl:
        // The direction bit through the frob turns the data lines around;
        // the rest touches the four control lines alone.
        if ((request.mask & DirectionBit) != 0) {
            FrobControl(DirectionBit, request.value & DirectionBit, timeNs);
        }
        FrobControl(request.mask & ControlLines, request.value & ControlLines, timeNs);
        return Ok();
    case Operation::ReadData:
        return Ok(port_.Read(module::PortRegister::Data, timeNs));
    case Operation::ReadStatus:
        return Ok(port_.Read(module::PortRegister::Status, timeNs));
    case Operation::ReadControl:
        // The kernel answers from its copy, the four control lines alone.
        return Ok(control_ & ControlLines);
    case Operation::DataDirection:
        FrobControl(DirectionBit, request.argument != 0 ? DirectionBit : 0, timeNs);
        return Ok();
    case Operation::Negotiate: {
        const int mode = request.argument;
        if (descriptor.mode == mode) {
            return Ok();
        }
        if ((descriptor.mode & ~IEEE1284_ADDR) == (mode & ~IEEE1284_ADDR)) {
            descriptor.mode = mode;
            return Ok();
        }
        // Back to compatibility mode first; that needs no handshake.
        descriptor.mode = IEEE1284_MODE_COMPAT;
        descriptor.phase = PhaseForwardIdle;
        if (mode == IEEE1284_MODE_COMPAT) {
            return Ok();
        }
        if (mode == IEEE1284_MODE_BECP) {
            return Fail(ENOSYS);
        }
        // A character module answers no IEEE 1284 negotiation.
        return Fail(EIO);
    }
    case Operation::SetTime: {
        const std::int64_t jiffies =
            (request.argument2 + MicrosecondsPerJiffy - 1) / MicrosecondsPerJiffy +
            std::int64_t{request.argument} * JiffiesPerSecond;
        if (request.argument < 0 || request.argument2 < 0 || jiffies <= 0) {
            return Fail(EINVAL);
        }
        descriptor.timeoutJiffies = jiffies;
        return Ok();
    }
    case Operation::GetTime:
        return Ok(static_cast<std::int32_t>(descriptor.timeoutJiffies / JiffiesPerSecond),
                  descriptor.timeoutJiffies % JiffiesPerSecond * MicrosecondsPerJiffy);
    case Operation::WriteControlOnInterrupt:
        // The module raises no interrupt (nAck): the value is never used.
        return Ok();
    case Operation::ClearInterrupt:
        return Ok(0);
    default:
        return Fail(EINVAL);
    }
}

std::optional<int> PpdevPort::Register(Descriptor& descriptor) {
    if (descriptor.registered) {
        return std::nullopt;
    }
    const bool othersRegistered =
        std::any_of(descriptors_.begin(), descriptors_.end(),
                    [](const auto& entry) { return entry.second.registered; });
    if (exclusiveRegistered_ || (descriptor.exclusive && othersRegistered)) {
        return ENXIO;
    }
    descriptor.registered = true;
    descriptor.timeoutJiffies = DefaultTimeoutJiffies;
    exclusiveRegistered_ = descriptor.exclusive;
    return std::nullopt;
}

void PpdevPort::GiveTo(HandleId handle, std::int64_t timeNs) {
    owner_ = handle;
    // The claim puts the descriptor's own control value back on the port.
    control_ = descriptors_[handle].savedControl & WritableControl;
    port_.Write(module::PortRegister::Control, control_, timeNs);
}

void PpdevPort::LetGo(HandleId handle) {
    descriptors_[handle].savedControl = control_;
    owner_.reset();
}

std::vector<PpdevPort::Grant> PpdevPort::GrantNext(std::int64_t timeNs) {
    if (owner_ || waiting_.empty()) {
        return {};
    }
    const HandleId next = waiting_.front();
    waiting_.pop_front();
    GiveTo(next, timeNs);
    return {{next, Ok()}};
}

std::vector<PpdevPort::Grant> PpdevPort::Close(HandleId handle, std::int64_t timeNs) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), handle), waiting_.end());
    const auto found = descriptors_.find(handle);
    if (found == descriptors_.end()) {
        return {};
    }
    if (found->second.exclusive && found->second.registered) {
        exclusiveRegistered_ = false;
    }
    if (owner_ == handle) {
        owner_.reset();
    }
    descriptors_.erase(found);
    return GrantNext(timeNs);
}

void PpdevPort::WriteControl(std::uint8_t value, std::int64_t timeNs) {
    // parport_pc turns the data lines around for a write with the direction
    // bit set, and writes the four control lines.
    if ((value & DirectionBit) != 0) {
        FrobControl(DirectionBit, DirectionBit, timeNs);
    }
    FrobControl(ControlLines, value & ControlLines, timeNs);
}

void PpdevPort::FrobControl(std::uint8_t mask, std::uint8_t value, std::int64_t timeNs) {
    control_ = static_cast<std::uint8_t>(((control_ & ~mask) ^ value) & WritableControl);
    port_.Write(module::PortRegister::Control, control_, timeNs);
}

} // namespace veldrin::virtualport
