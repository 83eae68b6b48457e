#pragma once

#include "sim/ControllerState.h"
#include "sim/PinLevels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veldrin::sim {

// The HD44780 controller's register layer: it executes each write that the
// bus latched, an instruction (RS=0) or a data byte (RS=1), on its 8-bit bus.
//
// Choices where the datasheet is silent:
// - Set DDRAM address keeps all seven bits, also an address with no cell in
//   the current mode (0x28-0x3F or 0x68-0x7F in two-line mode, 0x50-0x7F in
//   one-line mode): a data write there is lost, the cursor is off screen, and
//   the counter steps on from it as a 7-bit counter (see NextDdramAddress).
// - Function set with DL=0 (4-bit bus) is recorded as unsupported and the
//   module stays on its 8-bit bus; N and F of the same byte still apply.
// - The byte 0x00 is no instruction and changes nothing.
class Hd44780 {
public:
    // Execution times at fosc 270 kHz.
    static constexpr std::int64_t InstructionNs = 37'000;
    static constexpr std::int64_t ClearOrHomeNs = 1'520'000;

    // Runs one latched write; true when it changed anything (RAM, address,
    // modes or the unsupported list).
    bool Execute(Register registerSelect, std::uint8_t byte);

    // How long the controller is busy with that write.
    [[nodiscard]] static std::int64_t ExecutionTimeNs(Register registerSelect, std::uint8_t byte);

    [[nodiscard]] const ControllerState& State() const { return state_; }
    [[nodiscard]] const std::vector<std::string>& Unsupported() const { return unsupported_; }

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
    void RecordUnsupported(std::string request);

    ControllerState state_;
    std::vector<std::string> unsupported_;
};

} // namespace veldrin::sim
