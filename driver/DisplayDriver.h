#pragma once

#include "driver/CableRegisters.h"
#include "driver/CharacterSet.h"
#include "driver/DriverErrors.h"
#include "driver/HighResolutionCounter.h"
#include "driver/LocalClock.h"
#include "driver/PortReader.h"
#include "driver/PortRegisters.h"
#include "driver/PortWriter.h"
#include "driver/Wiring.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace veldrin {

// Drives an HD44780-compatible module on the parallel port through a cable:
// each register write is composed from the cable's table (Veldrin's own by
// default, E on pin 1, RS on pin 14, D0-D7 on pins 2-9, whose values are
// those of PortRegisters.h), on the 8-bit bus or, on a cable with D4-D7
// alone, the 4-bit bus. Every pause the controller needs is a fixed busy
// wait on the counter, unless the driver is told to wait on the busy flag,
// read through a port that can read on a cable with R/W. Operations run to
// their end on the caller's thread; an error from the port writer or reader,
// the delay or the text conversion propagates unchanged and abandons the
// operation where it arose.
class DisplayDriver {
public:
    // The platform's port writer and counter, its character set for text and
    // its clock for ShowTimeAndDate, all kept for the driver's whole life.
    DisplayDriver(PortWriter& port, HighResolutionCounter& counter,
                  std::unique_ptr<const CharacterSet> characterSet,
                  std::unique_ptr<const LocalClock> clock);

    DisplayDriver(const DisplayDriver&) = delete;
    DisplayDriver& operator=(const DisplayDriver&) = delete;

    // The cable every later write goes through.
    void UseCable(Wiring wiring);
    [[nodiscard]] const Wiring& Cable() const { return wiring_; }
    // Reads go through `reader` from now on. Throws std::invalid_argument,
    // saying why, for a cable that cannot read (WhyNoReads).
    void ReadThrough(PortReader& reader);
    [[nodiscard]] bool CanRead() const { return reader_ != nullptr; }
    // Each instruction and character then waits on the busy flag instead of
    // its fixed waits (the closing wait of a strobe, the settling after Clear
    // and Home); a flag still set after BusyLimitUs raises BusyFlagStuck.
    // Needs ReadThrough first (else std::logic_error).
    void WaitOnBusyFlag();
    [[nodiscard]] bool WaitsOnBusyFlag() const { return waitOnBusyFlag_; }

    // Timing: the busy wait.
    void DelayMicroseconds(std::int32_t us);

    // The port link: strobes, byte writes and parking.
    void StrobeInstruction();
    void StrobeData();
    void WriteInstruction(std::uint8_t instruction);
    void WriteDataByte(std::uint8_t character);
    // One E cycle with the nibble on D4-D7 and RS at instruction, then the
    // strobe's fixed closing wait: the 4-bit bus's initialisation.
    void WriteNibble(std::uint8_t nibble);
    void ParkPort();

    // Reads, through the reader (else std::logic_error): a whole byte on the
    // cable's bus, in two cycles on the 4-bit bus, the data lines turned to
    // input for it and back to output after it. RS at instruction reads the
    // busy flag (bit 7) and the address counter, at data the RAM at the
    // address counter, which then moves on.
    [[nodiscard]] std::uint8_t ReadByte(RegisterSelect registerSelect);
    // Reads the busy flag until it is clear, from right after the fall of E
    // that set it; raises BusyFlagStuck after BusyLimitUs. How long it was
    // seen set, in counter ticks since the wait began (each reading's moment
    // taken a bus cycle's wait before it).
    struct BusyTime {
        std::int64_t lastSetTicks = -1;   // the last reading of it set; -1 for none
        std::int64_t firstClearTicks = 0; // the first reading of it clear
    };
    BusyTime WaitWhileBusy();
    // That of the last wait on the busy flag, the strobes' own included.
    [[nodiscard]] const BusyTime& LastBusyTime() const { return lastBusyTime_; }
    // Whether the port turns its data lines to input, with E low so that no
    // module drives them: a port that cannot (set to output only, SPP, in
    // the BIOS setup) reads back two different bytes as it was given them.
    [[nodiscard]] bool DataLinesTurnToInput();

    // Whether every enable the cable wires stands low as last written: the
    // moments between two bus cycles.
    [[nodiscard]] bool EnablesLow() const;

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
    std::int16_t CycleDelayUs = 0;
    std::int32_t BusyLimitUs = 0;

private:
    // The waits of a strobe: the strobe's own (StrobeDelayUs) or a bus
    // cycle's (CycleDelayUs).
    enum class StrobeWait { Strobe, Cycle };
    // What ends a strobe once E has fallen: the strobe's fixed closing wait,
    // the busy flag where the driver waits on it, or for the first nibble of
    // a byte on the 4-bit bus, which the controller only keeps, the cycle's
    // short wait.
    enum class StrobeEnd { Execution, FixedWait, Nibble };

    void Strobe(RegisterSelect registerSelect, StrobeWait setUp, StrobeWait pulse, StrobeEnd end);
    void Wait(StrobeWait wait);
    void WaitForStrobe(StrobeEnd end);
    void PutData(std::uint8_t lines);
    void WriteByte(RegisterSelect registerSelect, std::uint8_t byte);
    void Drive(const LineLevels& next, RegisterSet registers);
    std::uint8_t ReadCycle();
    void TurnDataLines(bool in, RegisterSelect registerSelect);
    void SettleAfterClearOrHome();
    [[nodiscard]] PortReader& Reader();

    PortWriter& port_;
    HighResolutionCounter& counter_;
    std::unique_ptr<const CharacterSet> characterSet_;
    std::unique_ptr<const LocalClock> clock_;
    Wiring wiring_;
    LineLevels lines_;
    // What each register was last given, none before its first write.
    std::optional<std::uint8_t> dataWritten_;
    std::optional<std::uint8_t> controlWritten_;
    PortReader* reader_ = nullptr;
    bool waitOnBusyFlag_ = false;
    BusyTime lastBusyTime_;
};

} // namespace veldrin
