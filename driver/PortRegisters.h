#pragma once

#include <cstdint>

namespace veldrin {

// The first PC parallel port. Data bits 0-7 drive connector pins 2-9 (D0-D7 of
// the module). Control bits 0, 1, 2, 3 drive pins 1, 14, 16, 17; bits 0, 1 and
// 3 are inverted at the connector, so a 1 there gives a low pin.
inline constexpr std::uint16_t DataPort = 0x378;
inline constexpr std::uint16_t StatusPort = 0x379;
inline constexpr std::uint16_t ControlPort = 0x37A;

// Control bit 5 turns the data lines of a bidirectional (PS/2, EPP, ECP)
// port to input: the data register then reads pins 2-9.
inline constexpr std::uint8_t ControlDataLinesIn = 0x20;

// Pin 1 is the module's E, pin 14 its RS (low selects the instruction
// register). Pin 16 is high in every strobe value, pin 17 always low; bits 4-7
// stay 0 so the interrupt stays off and the data lines stay outputs.
inline constexpr std::uint8_t ControlInstructionRest = 0x0F;  // E low, RS instruction
inline constexpr std::uint8_t ControlInstructionPulse = 0x0E; // E high, RS instruction
inline constexpr std::uint8_t ControlDataRest = 0x0D;         // E low, RS data
inline constexpr std::uint8_t ControlDataPulse = 0x0C;        // E high, RS data
inline constexpr std::uint8_t ControlPark = 0x0B;             // E low, RS instruction, pin 16 low

} // namespace veldrin
