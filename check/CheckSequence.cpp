#include "check/CheckSequence.h"

#include "driver/LoadTiming.h"

namespace veldrin::check {

namespace {

// HD44780 instructions, their bits: set CGRAM address 0 1 A A A A A A, set
// DDRAM address 1 A A A A A A A, display control 0 0 0 0 1 D C B, function
// set 0 0 1 DL N F x x.
constexpr std::uint8_t SetCgramAddress = 0x40;
constexpr std::uint8_t SetDdramAddress = 0x80;
constexpr std::uint8_t DisplayOnCursorOff = 0x0C;
constexpr std::uint8_t FunctionSetEightBit = 0x30;
// The datasheet's initialisation by instruction: 4.1 ms after the first
// function set, 100 us after the second.
constexpr std::int32_t InitFirstWaitUs = 4100;
constexpr std::int32_t InitSecondWaitUs = 100;

constexpr std::uint8_t FullDotRow = 0x1F;
constexpr int CgramBytes = 64;
constexpr int Columns = 16;
// The last position of each line in two-line mode; the counter runs on to
// the next line's first.
constexpr std::uint8_t LineOneEnd = 0x27;
constexpr std::uint8_t LineTwoEnd = 0x67;

std::uint8_t ReadAfterWait(DisplayDriver& driver, RegisterSelect registerSelect) {
    driver.DelayMicroseconds(BeforeReadUs);
    return driver.ReadByte(registerSelect);
}

} // namespace

void PrepareForCheck(DisplayDriver& driver, HighResolutionCounter& counter, const Wiring& wiring,
                     PortReader& reader) {
    PrepareDriver(driver, counter);
    driver.SettleDelayUs = CheckSettleUs;
    driver.UseCable(wiring);
    if (!WhyNoReads(wiring)) {
        driver.ReadThrough(reader);
    }
}

std::size_t Readings::Differences(const Readings& other) const {
    std::size_t count = afterGreeting == other.afterGreeting ? 0 : 1;
    const auto compare = [&count](const std::vector<std::uint8_t>& one,
                                  const std::vector<std::uint8_t>& two) {
        for (std::size_t i = 0; i < std::max(one.size(), two.size()); ++i) {
            count += i < one.size() && i < two.size() && one[i] == two[i] ? 0 : 1;
        }
    };
    compare(cgram, other.cgram);
    compare(steps, other.steps);
    return count;
}

void Greet(DisplayDriver& driver) {
    if (!driver.Cable().FourBit()) {
        driver.WriteInstruction(FunctionSetEightBit);
        driver.DelayMicroseconds(InitFirstWaitUs);
        driver.WriteInstruction(FunctionSetEightBit);
        driver.DelayMicroseconds(InitSecondWaitUs);
        driver.WriteInstruction(FunctionSetEightBit);
    }
    driver.InitializeDisplay();
}

Readings ReadModule(DisplayDriver& driver) {
    Greet(driver);

    Readings readings;
    readings.afterGreeting = ReadAfterWait(driver, RegisterSelect::Instruction);

    driver.WriteInstruction(SetCgramAddress);
    for (const std::uint8_t pattern : WalkingPatterns) {
        driver.WriteDataByte(pattern);
    }
    driver.WriteInstruction(SetCgramAddress);
    for (std::size_t i = 0; i < WalkingPatterns.size(); ++i) {
        readings.cgram.push_back(ReadAfterWait(driver, RegisterSelect::Data));
    }

    driver.WriteInstruction(SetCgramAddress);
    readings.steps.push_back(ReadAfterWait(driver, RegisterSelect::Instruction));
    for (int step = 1; step < CgramBytes; ++step) {
        driver.WriteDataByte(FullDotRow);
        readings.steps.push_back(ReadAfterWait(driver, RegisterSelect::Instruction));
    }
    for (const std::uint8_t end : {LineOneEnd, LineTwoEnd}) {
        driver.WriteInstruction(static_cast<std::uint8_t>(SetDdramAddress | end));
        readings.steps.push_back(ReadAfterWait(driver, RegisterSelect::Instruction));
        driver.WriteDataByte(' ');
        readings.steps.push_back(ReadAfterWait(driver, RegisterSelect::Instruction));
    }
    return readings;
}

void ShowTestPattern(DisplayDriver& driver) {
    driver.WriteInstruction(DisplayOnCursorOff);
    driver.WriteInstruction(SetCgramAddress);
    for (int row = 0; row < 8; ++row) {
        driver.WriteDataByte(FullDotRow);
    }
    driver.ClearDisplay();
    driver.PendingText.clear();
    for (const char character : std::string(PatternLineOne)) {
        driver.PendingText.push_back(static_cast<char32_t>(character));
    }
    driver.WriteText();
    driver.MoveToLineTwo();
    for (int column = 0; column < Columns; ++column) {
        driver.WriteDataByte(0x00); // the CGRAM's first character
    }
}

} // namespace veldrin::check
