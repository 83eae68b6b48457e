#pragma once

#include "module/EmulatedPort.h"
#include "module/TimedPort.h"

#include <cstdint>

namespace veldrin::module {

// The connector pins that the module drives at a moment, by pin number (bit
// n is pin n): where a cable puts a data line and the module outputs it.
struct DrivenPins {
    std::uint32_t driven = 0;
    std::uint32_t high = 0;
};

// What a port is plugged into: it takes the pin levels after each write and
// tells, when the port reads, which pins it drives.
class ModuleSide : public PinListener {
public:
    [[nodiscard]] virtual DrivenPins DrivenAt(std::int64_t timeNs) = 0;
    // The pins after the port's claim put `control` back on them.
    virtual void OnClaimPins(std::int64_t timeNs, PinLevels pins, std::uint8_t control) = 0;
};

// A PC parallel port (SPP, or PS/2 bidirectional) as a program sees it through
// its three registers. Writes go to the module as pin levels; reads return
// what a real port reads back:
// - data: the data register while the data lines drive out; with control
//   bit 5 set, the levels on pins 2-9 (high where nothing drives them);
// - status: pins 15, 13, 12, 10 and 11 as bits 3-7, bit 7 inverted at the
//   connector, bits 0-2 high; a pin nothing drives reads high;
// - control: the last value written, bits 6 and 7 reading set.
// Writing the status register does nothing.
class ProgramPort : public TimedPort {
public:
    explicit ProgramPort(ModuleSide& module) : module_(module) {}

    void Write(PortRegister reg, std::uint8_t value, std::int64_t timeNs) override;
    [[nodiscard]] std::uint8_t Read(PortRegister reg, std::int64_t timeNs) override;
    void WriteAtClaim(std::uint8_t control, std::int64_t timeNs) override;

    [[nodiscard]] PinLevels Pins() const;

private:
    ModuleSide& module_;
    std::uint8_t data_ = 0x00;
    std::uint8_t control_ = InvertedControlBits;
};

} // namespace veldrin::module
