#include "driver/DisplayDriver.h"

namespace veldrin {

// Clocks the byte already on the data lines into the register that `rest`
// and `pulse` select. RS takes its level in the first control write while E is
// still low, E rises one wait later and falls one wait after that; the closing
// wait holds data and RS steady after the fall and covers the controller's
// execution time before the next byte.
void DisplayDriver::Strobe(std::uint8_t rest, std::uint8_t pulse) {
    DelayMicroseconds(StrobeDelayUs);
    port_.PortOut(ControlPort, rest);
    DelayMicroseconds(StrobeDelayUs);
    port_.PortOut(ControlPort, pulse);
    DelayMicroseconds(StrobeDelayUs);
    port_.PortOut(ControlPort, rest);
    DelayMicroseconds(StrobeDelayUs);
}

void DisplayDriver::StrobeInstruction() {
    Strobe(ControlInstructionRest, ControlInstructionPulse);
}

void DisplayDriver::StrobeData() {
    Strobe(ControlDataRest, ControlDataPulse);
}

void DisplayDriver::WriteInstruction(std::uint8_t instruction) {
    port_.PortOut(DataPort, instruction);
    StrobeInstruction();
}

void DisplayDriver::WriteDataByte(std::uint8_t character) {
    port_.PortOut(DataPort, character);
    StrobeData();
}

// All data pins low, E low, RS at instruction, pin 16 low: the state the port
// is left in when the panel closes.
void DisplayDriver::ParkPort() {
    port_.PortOut(DataPort, 0x00);
    port_.PortOut(ControlPort, ControlPark);
}

} // namespace veldrin
