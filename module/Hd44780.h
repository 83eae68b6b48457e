#pragma once

#include "module/ControllerState.h"
#include "module/PinLevels.h"

#include <cstdint>

namespace veldrin::module {

// The HD44780 controller's register layer: it executes each byte that the
// bus latched, an instruction (RS=0) or a data byte (RS=1), and answers reads.
// How the bytes arrive (whole, or as two nibbles) is the bus side's business
// (see BusInterface); function set's DL chooses it.
//
// Choices where the datasheet is silent:
// - Set DDRAM address keeps all seven bits, also an address with no cell in
//   the current mode (0x28-0x3F or 0x68-0x7F in two-line mode, 0x50-0x7F in
//   one-line mode): a data write there is lost, the cursor is off screen, and
//   the counter steps on from it as a 7-bit counter (see NextDdramAddress).
// - The byte 0x00 is no instruction and changes nothing.
class Hd44780 {
public:
    // Execution times at fosc 270 kHz; they scale with 270 kHz / fosc.
    static constexpr int NominalOscillatorKhz = 270;
    static constexpr std::int64_t InstructionNs = 37'000;
    static constexpr std::int64_t ClearOrHomeNs = 1'520'000;

    // How long after the busy flag falls the address counter, as a read of
    // the busy flag shows it, takes its new value: tADD = 1.5 / fosc
    // (rounded up to the nanosecond).
    [[nodiscard]] static std::int64_t AddressUpdateNs(int oscillatorKhz);

    // Runs one latched write; true when it changed anything (RAM, address or
    // modes).
    bool Execute(Register registerSelect, std::uint8_t byte);

    // How long the controller is busy with that write, at 270 kHz or at the
    // given oscillator (rounded up to the nanosecond).
    [[nodiscard]] static std::int64_t ExecutionTimeNs(Register registerSelect, std::uint8_t byte);
    [[nodiscard]] static std::int64_t ExecutionTimeNs(Register registerSelect, std::uint8_t byte,
                                                      int oscillatorKhz);

    // What a read cycle puts on D0-D7: with RS low the busy flag (bit 7) and
    // the address counter as the bus shows them, with RS high the DDRAM or
    // CGRAM byte the address counter points at.
    [[nodiscard]] std::uint8_t ReadOut(Register registerSelect, BusyAndAddress shown) const;
    // After a data read the address counter moves on as after a write, but
    // the display never shifts.
    void StepAfterDataRead();

    [[nodiscard]] const ControllerState& State() const { return state_; }

private:
    void WriteData(std::uint8_t byte);
    void ClearDisplay();
    void ReturnHome();
    void SetEntryMode(std::uint8_t byte);
    void SetDisplayControl(std::uint8_t byte);
    void Shift(std::uint8_t byte);
    void SetFunction(std::uint8_t byte);
    void SetCgramAddress(std::uint8_t byte);
    void SetDdramAddress(std::uint8_t byte);
    void StepAddress(bool up);
    void ShiftDisplay(bool left);

    ControllerState state_;
};

} // namespace veldrin::module
