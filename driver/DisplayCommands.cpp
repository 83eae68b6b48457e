#include "driver/DisplayDriver.h"
#include "driver/Utf8.h"

#include <cstdio>
#include <limits>
#include <string>

namespace veldrin {

namespace {

// HD44780 instructions. Function set is 0 0 1 DL N F x x: DL the bus width
// (1 eight bits, 0 four), N two lines, F the 5x10 font.
constexpr std::uint8_t FunctionSet8BitTwoLines5x8 = 0x38;
constexpr std::uint8_t FunctionSet4BitTwoLines5x8 = 0x28;
constexpr std::uint8_t DisplayOnCursorOnBlinkOff = 0x0E;
constexpr std::uint8_t EntryModeIncrementNoShift = 0x06;
constexpr std::uint8_t ClearDisplayInstruction = 0x01;
constexpr std::uint8_t ReturnHomeInstruction = 0x02;
constexpr std::uint8_t SetDdramAddressLineTwo = 0xC0; // DDRAM address 0x40

// The datasheet's initialisation by instruction on the 4-bit bus: function
// set's high nibble with DL=1 three times, whatever bus width the controller
// was left in, then with DL=0, each as one E cycle.
constexpr std::uint8_t InitEightBitNibble = 0x3;
constexpr std::uint8_t InitFourBitNibble = 0x2;
// After the first nibble: more than 4.1 ms; after the second: more than 100 us.
constexpr std::int32_t InitFirstWaitUs = 4100;
constexpr std::int32_t InitSecondWaitUs = 100;

constexpr std::int32_t Int16Max = std::numeric_limits<std::int16_t>::max();

// A character as the user typed it and by its number: "'中' (U+4E2D)".
std::string Named(char32_t character) {
    std::string named = "'";
    AppendUtf8(named, character);
    const auto code = static_cast<unsigned>(character);
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", code);
    return named + "' (" + number + ")";
}

} // namespace

void DisplayDriver::InitializeDisplay() {
    // Power-up: E held low (pin 16 low too) for a whole wait, then the
    // instruction rest level for another, so the module has been powered well
    // beyond its 15 ms before the first instruction arrives.
    LineLevels rest = lines_;
    rest.enable = false;
    rest.enable2 = false;
    rest.registerSelect = RegisterSelect::Instruction;
    rest.read = false;
    rest.dataLinesIn = false;
    rest.running = false;
    RegisterSet strobes =
        RegistersCarrying(wiring_, {ModuleLine::E, ModuleLine::E2, ModuleLine::RS, ModuleLine::RW});
    strobes.control = true; // pin 16's level, where no module line is on it
    Drive(rest, strobes);
    DelayMicroseconds(PowerUpDelayUs);
    rest.running = true;
    Drive(rest, strobes);
    DelayMicroseconds(PowerUpDelayUs);
    if (waitOnBusyFlag_ && !DataLinesTurnToInput()) {
        throw PortCannotRead(
            "The port does not turn its data lines to input, so the busy flag cannot be read: "
            "it read back what it was given. Set the port to bidirectional (PS/2), EPP or ECP "
            "in the BIOS setup, or start without --busy-flag to keep the fixed waits.");
    }
    if (wiring_.FourBit()) {
        // The busy flag cannot be read before the bus width is set: these
        // keep their fixed waits.
        WriteNibble(InitEightBitNibble);
        DelayMicroseconds(InitFirstWaitUs);
        WriteNibble(InitEightBitNibble);
        DelayMicroseconds(InitSecondWaitUs);
        WriteNibble(InitEightBitNibble);
        WriteNibble(InitFourBitNibble);
        WriteInstruction(FunctionSet4BitTwoLines5x8);
    } else {
        WriteInstruction(FunctionSet8BitTwoLines5x8);
    }
    WriteInstruction(DisplayOnCursorOnBlinkOff);
    WriteInstruction(EntryModeIncrementNoShift);
    ClearDisplay();
    PendingText = U"LCD";
    WriteText();
    MoveToLineTwo();
    PendingText = U"Initialized";
    WriteText();
}

void DisplayDriver::WriteText() {
    const auto length = PendingText.size();
    const bool fitsInt32 =
        length <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (fitsInt32) {
        TextLength = static_cast<std::int32_t>(length);
    }
    if (!fitsInt32 || TextLength > Int16Max) {
        throw OverflowError("Overflow: a text of " + std::to_string(length) +
                            " characters is too long to send; the limit is " +
                            std::to_string(Int16Max) + " characters");
    }
    const auto count = static_cast<std::int16_t>(TextLength);

    // The position runs one past the count before the loop ends, so it needs
    // more than 16 bits: at a count of 32767 a 16-bit position would wrap to
    // -32768 and read before the text.
    for (std::int32_t position = 1; position <= count; ++position) {
        CurrentCharacter.assign(1, PendingText[static_cast<std::size_t>(position - 1)]);
        CharacterCode = characterSet_->CodeOf(CurrentCharacter.front());
        if (CharacterCode < 0 || CharacterCode > 0xFF) {
            // A double-byte character of an East Asian code page, say: its
            // two bytes would be two other characters on the module.
            throw OverflowError(
                "Overflow: character " + std::to_string(position) + " of the text, " +
                Named(CurrentCharacter.front()) + ", has the code " +
                std::to_string(CharacterCode) +
                " in the system's character set, more than the one byte the display takes: "
                "the module has no such character. Send the text without it.");
        }
        // Codes go out untranslated: the module shows whatever its character
        // generator holds for the byte, control codes included.
        WriteDataByte(static_cast<std::uint8_t>(CharacterCode));
    }
}

void DisplayDriver::MoveToLineTwo() {
    WriteInstruction(SetDdramAddressLineTwo);
}

// Clear display and Return home run for 1.52 ms at 270 kHz (1.64 ms at
// 250 kHz), far longer than the strobe's closing wait covers; the busy flag,
// where it is read, has been waited on already.
void DisplayDriver::SettleAfterClearOrHome() {
    if (!waitOnBusyFlag_) {
        DelayMicroseconds(SettleDelayUs);
    }
}

void DisplayDriver::ReturnHome() {
    WriteInstruction(ReturnHomeInstruction);
    SettleAfterClearOrHome();
}

void DisplayDriver::ClearDisplay() {
    WriteInstruction(ClearDisplayInstruction);
    SettleAfterClearOrHome();
}

void DisplayDriver::ShowTimeAndDate() {
    ClearDisplay();
    PendingText = U"Time " + clock_->TimeOfDayText();
    WriteText();
    MoveToLineTwo();
    PendingText = U"Date " + clock_->DateText();
    WriteText();
}

} // namespace veldrin
