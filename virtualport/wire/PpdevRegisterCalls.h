#pragma once

#include "virtualport/wire/LinkProtocol.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <type_traits>

// The kernel's ppdev calls that reach the port's registers, on a descriptor
// that holds the port, as ppdev and parport_pc carry them out: the one
// place of their rules, for the simulator's ppdev (virtualport/ppdev) and
// for the library, which carries them out itself on the shared core while
// its descriptor holds the port. The Linux link's alone: it takes the
// kernel's request codes.
namespace veldrin::virtualport {

namespace ppdev_register {

// The control register's bits that parport_pc writes on a port without an
// interrupt line: all but the interrupt enable (bit 4).
inline constexpr std::uint8_t WritableControl = 0xEF;
inline constexpr std::uint8_t DirectionBit = 0x20; // data lines in
inline constexpr std::uint8_t ControlLines = 0x0F; // Strobe, Auto Feed, Init, Select In

// The registers by their offset from the base address.
inline constexpr std::uint8_t Data = 0;
inline constexpr std::uint8_t Status = 1;
inline constexpr std::uint8_t Control = 2;

} // namespace ppdev_register

[[nodiscard]] constexpr bool IsPpdevRegisterCall(std::uint32_t code) {
    switch (code) {
    case PPWDATA:
    case PPWCONTROL:
    case PPFCONTROL:
    case PPDATADIR:
    case PPRSTATUS:
    case PPRDATA:
    case PPRCONTROL:
        return true;
    default:
        return false;
    }
}

// One of those calls (IsPpdevRegisterCall) on a descriptor that holds the
// port. `control` is the kernel's copy of the control register, which the
// writes keep and PPRCONTROL answers from; `port` takes Write(reg, value)
// and Read(reg) -> byte at the call's time. A call that reads its argument
// and has none fails with EFAULT before it touches the port; one that has
// no argument to put its answer into fails with EFAULT after it.
template <typename Port>
[[nodiscard]] Reply CarryPpdevRegisterCall(const Request& request, std::uint8_t& control,
                                           Port& port) {
    using namespace ppdev_register;
    Reply reply;
    const std::uint32_t code = request.ioctl;
    if ((_IOC_DIR(code) & _IOC_WRITE) != 0 && !request.argumentGiven) {
        reply.error = EFAULT;
        return reply;
    }
    const auto in = [&request]<typename Value>(Value) {
        static_assert(sizeof(Value) <= PpdevArgumentBytes && std::is_trivially_copyable_v<Value>);
        Value value{};
        std::memcpy(&value, request.argument.data(), sizeof value);
        return value;
    };
    const auto out = [&request, &reply](std::uint8_t value) {
        if (!request.argumentGiven) {
            reply.error = EFAULT;
        } else {
            reply.argument[0] = value;
        }
    };
    // The direction bit turns the data lines around; the rest of a frob
    // touches the four control lines alone.
    const auto frob = [&control, &port](std::uint8_t mask, std::uint8_t value) {
        control = static_cast<std::uint8_t>(((control & ~mask) ^ value) & WritableControl);
        port.Write(Control, control);
    };
    switch (code) {
    case PPWDATA:
        port.Write(Data, in(std::uint8_t{}));
        break;
    case PPWCONTROL: {
        // parport_pc turns the data lines around for a write with the
        // direction bit set, and writes the four control lines.
        const std::uint8_t value = in(std::uint8_t{});
        if ((value & DirectionBit) != 0) {
            frob(DirectionBit, DirectionBit);
        }
        frob(ControlLines, value & ControlLines);
        break;
    }
    case PPFCONTROL: {
        const auto frobbed = in(ppdev_frob_struct{});
        if ((frobbed.mask & DirectionBit) != 0) {
            frob(DirectionBit, frobbed.val & DirectionBit);
        }
        frob(frobbed.mask & ControlLines, frobbed.val & ControlLines);
        break;
    }
    case PPDATADIR:
        frob(DirectionBit, in(int{}) != 0 ? DirectionBit : 0);
        break;
    case PPRSTATUS:
        out(port.Read(Status));
        break;
    case PPRDATA:
        out(port.Read(Data));
        break;
    case PPRCONTROL:
        // The kernel answers from its copy, the four control lines alone.
        out(static_cast<std::uint8_t>(control & ControlLines));
        break;
    default:
        reply.error = EINVAL;
        break;
    }
    return reply;
}

} // namespace veldrin::virtualport
