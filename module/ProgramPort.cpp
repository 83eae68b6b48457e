/*
 * Keeps the data and control registers of an emulated parallel port and stands between a program's
 * register accesses and the module on the cable. A write updates a register and hands the module
 * the resulting pin levels. A read is answered from the registers where the port itself sets the
 * value, and otherwise from the pins the module drives at that time.
 */
#include "module/ProgramPort.h"

namespace veldrin::module {

namespace {

constexpr std::uint8_t ControlReadBackBits = 0xC0; // bits 6-7 read set
constexpr std::uint8_t StatusUnusedBits = 0x07;    // bits 0-2 read high
constexpr std::uint8_t BusyBit = 0x80;             // pin 11, inverted at the connector

// Status bits 3-7 by the pin each reads.
struct StatusInput {
    int pin;
    std::uint8_t bit;
};
constexpr StatusInput StatusInputs[] = {{15, 0x08}, {13, 0x10}, {12, 0x20}, {10, 0x40}, {11, 0x80}};

bool High(DrivenPins pins, int pin) {
    const std::uint32_t mask = 1U << pin;
    return (pins.driven & mask) == 0 || (pins.high & mask) != 0;
}

} // namespace

PinLevels ProgramPort::Pins() const {
    return {data_, ControlPinsFor(control_), (control_ & ControlDataInputBit) != 0};
}

void ProgramPort::Write(PortRegister reg, std::uint8_t value, std::int64_t timeNs) {
    switch (reg) {
    case PortRegister::Data:
        data_ = value;
        break;
    case PortRegister::Control:
        control_ = value;
        break;
    case PortRegister::Status:
        return; // an input register: nothing to set
    }
    module_.OnPins(timeNs, Pins());
}

void ProgramPort::WriteAtClaim(std::uint8_t control, std::int64_t timeNs) {
    // Stored first, as Pins() builds the levels from control_.
    control_ = control;
    module_.OnClaimPins(timeNs, Pins(), control);
}

std::uint8_t ProgramPort::Read(PortRegister reg, std::int64_t timeNs) {
    if (reg == PortRegister::Control) {
        // A control_ of 0x04 reads back as 0xC4.
        return static_cast<std::uint8_t>(ControlReadBackBits | control_);
    }
    if (reg == PortRegister::Data && (control_ & ControlDataInputBit) == 0) {
        return data_;
    }
    const DrivenPins pins = module_.DrivenAt(timeNs);
    std::uint8_t value = 0;
    if (reg == PortRegister::Data) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 0 is on pin 2 and bit 7 on pin 9.
            if (High(pins, bit + 2)) {
                value = static_cast<std::uint8_t>(value | (1U << bit));
            }
        }
        return value;
    }
    value = StatusUnusedBits;
    for (const StatusInput input : StatusInputs) {
        if (High(pins, input.pin)) {
            value = static_cast<std::uint8_t>(value | input.bit);
        }
    }
    // With nothing driven, all five inputs read high: 0x07 with 0xF8 is 0xFF, and inverting bit 7
    // makes it 0x7F.
    return static_cast<std::uint8_t>(value ^ BusyBit);
}

} // namespace veldrin::module
