#pragma once

#include <cstdint>

namespace veldrin::module {

// The levels on the parallel-port connector pins that the module is wired to:
// pins 2-9 carry the data register's bits unchanged; pins 1, 14, 16 and 17
// carry control bits 0-3, of which bits 0, 1 and 3 are inverted at the
// connector.
struct PinLevels {
    std::uint8_t dataPins = 0; // bit 0 is pin 2, bit 7 pin 9; 1 is a high pin
    std::uint8_t controlPins =
        0; // bit 0 pin 1, bit 1 pin 14, bit 2 pin 16, bit 3 pin 17; 1 is high
    // Control bit 5 set: the port has turned its data lines to input and
    // drives pins 2-9 no longer (dataPins then holds the register, unseen).
    bool dataLinesIn = false;

    [[nodiscard]] constexpr bool Pin1() const { return (controlPins & 0x01) != 0; }
    [[nodiscard]] constexpr bool Pin14() const { return (controlPins & 0x02) != 0; }
    [[nodiscard]] constexpr bool Pin16() const { return (controlPins & 0x04) != 0; }
    [[nodiscard]] constexpr bool Pin17() const { return (controlPins & 0x08) != 0; }

    friend constexpr bool operator==(const PinLevels&, const PinLevels&) = default;
};

// Control bits whose connector pin is low when the bit is set (pins 1, 14, 17).
inline constexpr std::uint8_t InvertedControlBits = 0x0B;

// Bits 0-3 of the control register are the only ones that reach a pin.
inline constexpr std::uint8_t ControlPinBits = 0x0F;

// Control bit 5 turns the data lines of a bidirectional port to input.
inline constexpr std::uint8_t ControlDataInputBit = 0x20;

[[nodiscard]] constexpr std::uint8_t ControlPinsFor(std::uint8_t controlRegister) {
    return static_cast<std::uint8_t>((controlRegister ^ InvertedControlBits) & ControlPinBits);
}

// The controller register that RS selects: low the instruction register,
// high the data register.
enum class Register : bool { Instruction = false, Data = true };

// R/W: low the module takes the data lines, high it drives them.
enum class BusDirection : bool { Write = false, Read = true };

// The module's side of the connector. With Veldrin's own cable E is on pin 1,
// RS on pin 14, D0-D7 on pins 2-9, and R/W is tied low: the port only writes.
struct BusLines {
    bool enable = false;
    Register registerSelect = Register::Instruction;
    std::uint8_t data = 0;
    BusDirection readWrite = BusDirection::Write;
    bool enable2 = false; // the second controller's E, on a 40x4 module

    friend constexpr bool operator==(const BusLines&, const BusLines&) = default;
};

// What a controller shows on D0-D7 when its busy flag is read: the flag and
// the address counter as it reads (see BusInterface), for the pin trace.
struct BusyAndAddress {
    bool busy = false;
    std::uint8_t address = 0;

    friend constexpr bool operator==(const BusyAndAddress&, const BusyAndAddress&) = default;
};

// The lines on Veldrin's own cable.
[[nodiscard]] constexpr BusLines LinesFor(PinLevels pins) {
    return {pins.Pin1(), pins.Pin14() ? Register::Data : Register::Instruction, pins.dataPins};
}

} // namespace veldrin::module
