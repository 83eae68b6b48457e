#pragma once

#include "tests/support/RecordingPortWriter.h"

#include "driver/LoadTiming.h"
#include "driver/PortRegisters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veldrin::testing {

// The expected port writes of an operation, with the virtual time of each,
// for a VirtualCounter at 1 MHz that advances one tick per reading. A wait of
// N >= 1 microseconds then takes N + 1 readings (the first reading, and one
// for each tick up to the target); a wait of 0 or less takes two.
class Transcript {
public:
    explicit Transcript(std::int64_t startTick = 0) : tick_(startTick) {}

    Transcript& Wait(std::int32_t us) {
        tick_ += us >= 1 ? us + 1 : 2;
        return *this;
    }
    // Counter readings outside a wait, one tick each.
    Transcript& Ticks(std::int64_t readings) {
        tick_ += readings;
        return *this;
    }
    Transcript& Data(std::uint8_t value) { return Write(DataPort, value); }
    Transcript& Control(std::uint8_t value) { return Write(ControlPort, value); }
    // A read that a ScriptedPortReader answered with `value` (marked 0x100
    // above its register in the record).
    Transcript& Read(std::uint16_t port, std::uint8_t value) {
        return Write(static_cast<std::uint16_t>(0x100 + port), value);
    }

    Transcript& StrobeInstruction() {
        return Strobe(ControlInstructionRest, ControlInstructionPulse);
    }
    Transcript& StrobeData() { return Strobe(ControlDataRest, ControlDataPulse); }
    Transcript& Instruction(std::uint8_t value) { return Data(value).StrobeInstruction(); }
    Transcript& Character(std::uint8_t value) { return Data(value).StrobeData(); }
    Transcript& Text(const std::u32string& text) {
        for (const char32_t character : text) {
            Character(static_cast<std::uint8_t>(character));
        }
        return *this;
    }

    // The display operations as the driver makes them, for tests of what
    // calls them; the driver's own tests spell each one out.
    Transcript& ClearDisplay() { return Instruction(0x01).Wait(SettleUs); }
    Transcript& ReturnHome() { return Instruction(0x02).Wait(SettleUs); }
    Transcript& MoveToLineTwo() { return Instruction(0xC0); }
    Transcript& InitializeDisplay() {
        return Control(ControlPark)
            .Wait(PowerUpUs)
            .Control(ControlInstructionRest)
            .Wait(PowerUpUs)
            .Instruction(0x38)
            .Instruction(0x0E)
            .Instruction(0x06)
            .ClearDisplay()
            .Text(U"LCD")
            .MoveToLineTwo()
            .Text(U"Initialized");
    }
    Transcript& ParkPort() { return Data(0x00).Control(ControlPark); }

    [[nodiscard]] const std::vector<PortWrite>& Writes() const { return writes_; }
    // The tick the counter shows once the operation, trailing waits included, is done.
    [[nodiscard]] std::int64_t EndTick() const { return tick_; }

    static constexpr std::int32_t StrobeUs = LoadTiming.StrobeDelayUs;
    static constexpr std::int32_t SettleUs = LoadTiming.SettleDelayUs;
    static constexpr std::int32_t PowerUpUs = LoadTiming.PowerUpDelayUs;

private:
    Transcript& Write(std::uint16_t port, std::uint8_t value) {
        writes_.push_back({port, value, tick_});
        return *this;
    }
    Transcript& Strobe(std::uint8_t rest, std::uint8_t pulse) {
        return Wait(StrobeUs)
            .Control(rest)
            .Wait(StrobeUs)
            .Control(pulse)
            .Wait(StrobeUs)
            .Control(rest)
            .Wait(StrobeUs);
    }

    std::int64_t tick_;
    std::vector<PortWrite> writes_;
};

} // namespace veldrin::testing
