#include "virtualport/ppdev/PpdevPort.h"

#include "virtualport/wire/PpdevRegisterCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <type_traits>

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

using ppdev_register::WritableControl;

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

// The 32- and 64-bit forms of PPSETTIME and PPGETTIME, which carry a struct
// timeval as two 32- or two 64-bit numbers: a 64-bit program's own request
// codes are the 64-bit forms, a 32-bit program's the 32-bit ones.
constexpr std::uint32_t SetTime32 = _IOW(PP_IOCTL, 0x96, std::int32_t[2]);
constexpr std::uint32_t SetTime64 = _IOW(PP_IOCTL, 0x96, std::int64_t[2]);
constexpr std::uint32_t GetTime32 = _IOR(PP_IOCTL, 0x95, std::int32_t[2]);
constexpr std::uint32_t GetTime64 = _IOR(PP_IOCTL, 0x95, std::int64_t[2]);
template <typename Number> using Timeval = std::array<Number, 2>; // seconds, microseconds

// Which request codes the kernel's ppdev knows, and which of them need the
// port claimed first.
enum class Access { Unknown, WithoutClaim, WithClaim };

Access AccessOf(std::uint32_t code) {
    switch (code) {
    case PPCLAIM:
    case PPEXCL:
    case PPSETMODE:
    case PPGETMODE:
    case PPSETPHASE:
    case PPGETPHASE:
    case PPGETMODES:
    case PPSETFLAGS:
    case PPGETFLAGS:
        return Access::WithoutClaim;
    case PPRSTATUS:
    case PPRDATA:
    case PPRCONTROL:
    case PPYIELD:
    case PPRELEASE:
    case PPWCONTROL:
    case PPWDATA:
    case PPFCONTROL:
    case PPDATADIR:
    case PPNEGOT:
    case PPWCTLONIRQ:
    case PPCLRIRQ:
    case SetTime32:
    case SetTime64:
    case GetTime32:
    case GetTime64:
        return Access::WithClaim;
    default:
        // The obsolete status, ECR and FIFO requests among them.
        return Access::Unknown;
    }
}

Reply Ok() {
    return {};
}

Reply Fail(int error) {
    Reply reply;
    reply.error = error;
    return reply;
}

// The argument as the call reads it from the program (the kernel's
// copy_from_user), for a call whose argument Call has found given.
template <typename Value> Value In(const Request& request) {
    static_assert(sizeof(Value) <= PpdevArgumentBytes && std::is_trivially_copyable_v<Value>);
    Value value{};
    std::memcpy(&value, request.argument.data(), sizeof value);
    return value;
}

// A success that puts `value` into the argument (the kernel's copy_to_user),
// or EFAULT when the program passed none; what the call did stays done.
template <typename Value> Reply Out(const Request& request, const Value& value) {
    static_assert(sizeof(Value) <= PpdevArgumentBytes && std::is_trivially_copyable_v<Value>);
    if (!request.argumentGiven) {
        return Fail(EFAULT);
    }
    Reply reply;
    std::memcpy(reply.argument.data(), &value, sizeof value);
    return reply;
}

// The time-out in jiffies, rounded up from the microseconds: refused for a
// negative time, more seconds than 32 bits hold, or none at all.
template <typename Number> std::optional<std::int64_t> TimeoutJiffies(const Timeval<Number>& time) {
    const std::int64_t seconds = time[0];
    const std::int64_t microseconds = time[1];
    if (seconds < 0 || microseconds < 0 || seconds > INT32_MAX) {
        return std::nullopt;
    }
    const std::int64_t jiffies = seconds * JiffiesPerSecond + microseconds / MicrosecondsPerJiffy +
                                 (microseconds % MicrosecondsPerJiffy != 0 ? 1 : 0);
    if (jiffies <= 0) {
        return std::nullopt;
    }
    return jiffies;
}

// The time-out as the caller's struct timeval; one that its numbers cannot
// hold (negative once cut to 32 bits) is refused, as the kernel does.
template <typename Number> Reply TimeoutAnswer(const Request& request, std::int64_t jiffies) {
    const Timeval<Number> time{
        static_cast<Number>(jiffies / JiffiesPerSecond),
        static_cast<Number>(jiffies % JiffiesPerSecond * MicrosecondsPerJiffy)};
    if (time[0] < 0 || time[1] < 0) {
        return Fail(EINVAL);
    }
    return Out(request, time);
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
    Outcome outcome;
    switch (request.operation) {
    case Operation::HeldWrite:
        if (owner_ != handle) {
            // Sent by a process that saw its descriptor hold the port;
            // another process sharing the descriptor let it go since.
            ++droppedWrites_;
            return {};
        }
        return {std::nullopt, Call(handle, request, timeNs).grants};
    case Operation::Open:
        outcome.reply = Ok();
        break;
    case Operation::Withdraw:
        outcome.reply = Withdraw(handle);
        break;
    case Operation::Read:
    case Operation::Write:
        outcome.reply = Transfer(handle, request);
        break;
    default:
        outcome = Call(handle, request, timeNs);
        break;
    }
    if (outcome.reply) {
        outcome.reply->held = owner_ == handle;
    }
    return outcome;
}

PpdevPort::Outcome PpdevPort::Call(HandleId handle, const virtualport::Request& request,
                                   std::int64_t timeNs) {
    const std::uint32_t code = request.ioctl;
    const Access access = AccessOf(code);
    if (access == Access::Unknown) {
        return {Fail(EINVAL), {}};
    }
    // As the kernel does: the claim is looked at first, on the calls that
    // need it; then a call that reads its argument and has none fails with
    // EFAULT.
    if (access == Access::WithClaim && owner_ != handle) {
        return {Fail(EINVAL), {}};
    }
    if ((_IOC_DIR(code) & _IOC_WRITE) != 0 && !request.argumentGiven) {
        return {Fail(EFAULT), {}};
    }
    return Carry(handle, request, timeNs);
}

PpdevPort::Outcome PpdevPort::Carry(HandleId handle, const virtualport::Request& request,
                                    std::int64_t timeNs) {
    Descriptor& descriptor = descriptors_[handle];
    const auto done = [](Reply reply) { return Outcome{reply, {}}; };
    if (IsPpdevRegisterCall(request.ioctl)) {
        // The registers at the call's time.
        struct Registers {
            module::TimedPort& port;
            std::int64_t timeNs;
            void Write(std::uint8_t reg, std::uint8_t value) {
                port.Write(static_cast<module::PortRegister>(reg), value, timeNs);
            }
            std::uint8_t Read(std::uint8_t reg) {
                return port.Read(static_cast<module::PortRegister>(reg), timeNs);
            }
        } registers{port_, timeNs};
        return done(CarryPpdevRegisterCall(request, control_, registers));
    }
    switch (request.ioctl) {
    case PPCLAIM:
        return Claim(handle, timeNs);
    case PPEXCL:
        return done(Exclusive(descriptor));
    case PPSETMODE:
        descriptor.mode = In<int>(request);
        descriptor.phase = InitialPhase(descriptor.mode);
        return done(Ok());
    case PPGETMODE:
        return done(Out(request, descriptor.mode));
    case PPSETPHASE:
        descriptor.phase = In<int>(request);
        return done(Ok());
    case PPGETPHASE:
        return done(Out(request, descriptor.phase));
    case PPGETMODES:
        return done(Out(request, static_cast<unsigned int>(PortModes)));
    case PPSETFLAGS:
        descriptor.flags = In<int>(request) & PP_FLAGMASK;
        return done(Ok());
    case PPGETFLAGS:
        return done(Out(request, descriptor.flags));

    case PPYIELD:
        return Yield(handle, timeNs);
    case PPRELEASE:
        LetGo(handle);
        return {Ok(), GrantNext(timeNs)};
    case PPNEGOT:
        return done(Negotiate(descriptor, In<int>(request)));
    case PPWCTLONIRQ:
        // The module raises no interrupt (nAck): the value is never used.
        return done(Ok());
    case PPCLRIRQ:
        return done(Out(request, 0));
    case SetTime32:
    case SetTime64: {
        const auto jiffies = request.ioctl == SetTime32
                                 ? TimeoutJiffies(In<Timeval<std::int32_t>>(request))
                                 : TimeoutJiffies(In<Timeval<std::int64_t>>(request));
        if (!jiffies) {
            return done(Fail(EINVAL));
        }
        descriptor.timeoutJiffies = *jiffies;
        return done(Ok());
    }
    case GetTime32:
        return done(TimeoutAnswer<std::int32_t>(request, descriptor.timeoutJiffies));
    case GetTime64:
        return done(TimeoutAnswer<std::int64_t>(request, descriptor.timeoutJiffies));
    default:
        return done(Fail(EINVAL));
    }
}

PpdevPort::Outcome PpdevPort::Claim(HandleId handle, std::int64_t timeNs) {
    const bool waits = std::find(waiting_.begin(), waiting_.end(), handle) != waiting_.end();
    if (owner_ == handle || waits) {
        return {Fail(EINVAL), {}};
    }
    if (const auto error = Register(descriptors_[handle])) {
        return {Fail(*error), {}};
    }
    if (owner_) {
        waiting_.push_back(handle);
        return {std::nullopt, {}};
    }
    GiveTo(handle, timeNs);
    return {Granted(), {}};
}

PpdevPort::Outcome PpdevPort::Yield(HandleId handle, std::int64_t timeNs) {
    // Alone, a yield returns at once; with a claim waiting it hands the port
    // over and waits for it back.
    if (waiting_.empty()) {
        return {Ok(), {}};
    }
    LetGo(handle);
    waiting_.push_back(handle);
    return {std::nullopt, GrantNext(timeNs)};
}

Reply PpdevPort::Withdraw(HandleId handle) {
    const auto found = std::find(waiting_.begin(), waiting_.end(), handle);
    if (found == waiting_.end()) {
        return Ok(); // the port was given to it, and that answer went first
    }
    waiting_.erase(found);
    return Fail(EINTR);
}

// The kernel's pp_read and pp_write refuse a descriptor without the claim
// and move nothing for a count of 0. Otherwise they run the port mode's
// IEEE 1284 transfer, which the emulated port does not carry out; the
// answers are the kernel's with an HD44780 module on the port, in
// compatibility mode (the module answers no other). A write is a Centronics
// printer transfer: the kernel waits for the printer to show itself ready
// (nBusy and nFault high), but the module drives none of the status lines,
// so it finds Paper out and Select high as well, gives up at once and
// returns 0 bytes written. A read first negotiates byte, then nibble mode,
// which the module never answers, and fails with EIO. The kernel's attempts
// also move the control and data lines for their handshakes; here the
// lines stay as they are.
Reply PpdevPort::Transfer(HandleId handle, const virtualport::Request& request) {
    if (owner_ != handle) {
        return Fail(EINVAL);
    }
    if (TransferCount(request) == 0) {
        return Ok();
    }
    ++printerTransfers_;
    return request.operation == Operation::Read ? Fail(EIO) : Ok();
}

Reply PpdevPort::Exclusive(Descriptor& descriptor) {
    // Only before the first claim registers the device; afterwards a second
    // PPEXCL on an exclusive device is harmless.
    if (descriptor.registered) {
        return descriptor.exclusive ? Ok() : Fail(EINVAL);
    }
    descriptor.exclusive = true;
    return Ok();
}

Reply PpdevPort::Negotiate(Descriptor& descriptor, int mode) {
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
    if (!restoreInGrants_) {
        port_.WriteAtClaim(control_, timeNs);
    }
}

Reply PpdevPort::Granted() const {
    Reply granted = Ok();
    granted.held = true;
    granted.granted = true;
    granted.value = control_;
    return granted;
}

void PpdevPort::RestoreInGrants() {
    restoreInGrants_ = true;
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
    Reply granted = Granted();
    return {{next, granted}};
}

void PpdevPort::SetControlCopy(std::uint8_t value) {
    control_ = value & WritableControl;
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

} // namespace veldrin::virtualport
