#pragma once

#include "driver/CharacterSet.h"
#include "driver/DriverErrors.h"
#include "driver/HighResolutionCounter.h"
#include "driver/LocalClock.h"
#include "driver/PortRegisters.h"
#include "driver/PortWriter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veldrin {

// Drives an HD44780-compatible module on the parallel port's 8-bit bus. It
// only ever writes: every pause the controller needs is a fixed busy wait on
// the counter, never a read of the busy flag. Operations run to their end on
// the caller's thread; an error from the port writer, the delay or the text
// conversion propagates unchanged and abandons the operation where it arose.
class DisplayDriver {
public:
    // The platform's port writer and counter, its character set for text and
    // its clock for ShowTimeAndDate, all kept for the driver's whole life.
    DisplayDriver(PortWriter& port, HighResolutionCounter& counter,
                  std::unique_ptr<const CharacterSet> characterSet,
                  std::unique_ptr<const LocalClock> clock);

    DisplayDriver(const DisplayDriver&) = delete;
    DisplayDriver& operator=(const DisplayDriver&) = delete;

    // Timing: the busy wait.
    void DelayMicroseconds(std::int32_t us);

    // The port link: strobes, byte writes and parking.
    void StrobeInstruction();
    void StrobeData();
    void WriteInstruction(std::uint8_t instruction);
    void WriteDataByte(std::uint8_t character);
    void ParkPort();

    // The display's commands and text.
    void InitializeDisplay();
    void WriteText();
    void MoveToLineTwo();
    void ReturnHome();
    void ClearDisplay();
    void ShowTimeAndDate();

    // State, all zero or empty at creation. CounterFrequency and the three
    // settings are written once at load, by the panel core (LoadTiming).
    std::int64_t CounterFrequency = 0;
    std::int64_t CounterStart = 0;
    std::int64_t CounterNow = 0;
    std::int32_t TextLength = 0;
    std::int16_t CharacterCode = 0;
    std::u32string PendingText;
    std::u32string CurrentCharacter;
    std::int16_t StrobeDelayUs = 0;
    std::int16_t SettleDelayUs = 0;
    std::int32_t PowerUpDelayUs = 0;

private:
    void Strobe(std::uint8_t rest, std::uint8_t pulse);

    PortWriter& port_;
    HighResolutionCounter& counter_;
    std::unique_ptr<const CharacterSet> characterSet_;
    std::unique_ptr<const LocalClock> clock_;
};

} // namespace veldrin
