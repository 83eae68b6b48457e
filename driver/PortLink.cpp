#include "driver/DisplayDriver.h"
#include "driver/WaitTarget.h"

namespace veldrin {

namespace {

// Read with RS at instruction: bit 7 is the busy flag, bits 0-6 the address
// counter.
constexpr std::uint8_t BusyFlag = 0x80;
constexpr std::uint8_t HighNibble = 0xF0;
constexpr int NibbleBits = 4;

// Every register: a step that sets the whole port.
constexpr RegisterSet BothRegisters{true, true};
// Where a read's lines lie: E, RS, R/W and the direction bit are all on the
// control register on every cable that can read (WhyNoReads).
constexpr RegisterSet ControlRegister{false, true};

std::string BusyFlagStuckMessage(const Wiring& wiring, std::int32_t limitUs) {
    const auto rw = wiring.PinOf(ModuleLine::RW);
    return "The module's busy flag was still set " + std::to_string(limitUs / 1000) +
           " ms after the instruction, far longer than any instruction takes (Clear display "
           "1.52 ms at 270 kHz): nothing answers the reads as the cable says. Check that a "
           "module is on the cable and has power (5 V between module pins 2 and 1), that its "
           "R/W line (module pin 5) is on connector pin " +
           (rw ? std::to_string(*rw) : std::string("-")) +
           " as the wiring says, and that the port can turn its data lines to input "
           "(bidirectional, PS/2, EPP or ECP in the BIOS setup); or start without --busy-flag "
           "to keep the fixed waits.";
}

} // namespace

void DisplayDriver::Wait(StrobeWait wait) {
    DelayMicroseconds(wait == StrobeWait::Strobe ? StrobeDelayUs : CycleDelayUs);
}

// Clocks the lines already on the data pins into the register that RS
// selects. RS takes its level in the first write while E is still low, E
// rises one wait later and falls one wait after that; what follows the fall
// holds data and RS steady and covers the controller's execution time before
// the next byte. Each wait reads its setting anew.
void DisplayDriver::Strobe(RegisterSelect registerSelect, StrobeWait setUp, StrobeWait pulse,
                           StrobeEnd end) {
    const RegisterSet select =
        RegistersCarrying(wiring_, {ModuleLine::E, ModuleLine::E2, ModuleLine::RS, ModuleLine::RW});
    const RegisterSet enable = RegistersCarrying(wiring_, {ModuleLine::E});
    LineLevels next = lines_;
    next.enable = false;
    next.enable2 = false;
    next.registerSelect = registerSelect;
    next.read = false;
    next.running = true;
    Wait(setUp);
    Drive(next, select);
    Wait(setUp);
    next.enable = true;
    Drive(next, enable);
    Wait(pulse);
    next.enable = false;
    Drive(next, enable);
    WaitForStrobe(end);
}

void DisplayDriver::WaitForStrobe(StrobeEnd end) {
    switch (end) {
    case StrobeEnd::Nibble:
        DelayMicroseconds(CycleDelayUs);
        return;
    case StrobeEnd::Execution:
        if (waitOnBusyFlag_) {
            static_cast<void>(WaitWhileBusy());
            return;
        }
        DelayMicroseconds(StrobeDelayUs);
        return;
    case StrobeEnd::FixedWait:
        DelayMicroseconds(StrobeDelayUs);
        return;
    }
}

void DisplayDriver::StrobeInstruction() {
    Strobe(RegisterSelect::Instruction, StrobeWait::Strobe, StrobeWait::Strobe,
           StrobeEnd::Execution);
}

void DisplayDriver::StrobeData() {
    Strobe(RegisterSelect::Data, StrobeWait::Strobe, StrobeWait::Strobe, StrobeEnd::Execution);
}

void DisplayDriver::PutData(std::uint8_t lines) {
    LineLevels next = lines_;
    next.data = lines;
    next.running = true;
    Drive(next, RegistersCarryingData(wiring_));
}

// On the 4-bit bus a byte goes as two E cycles on D4-D7, the high nibble
// first; the controller runs it once the second has come. The byte keeps
// the 8-bit strobe's waits before its first rise and after its last fall;
// the halves follow each other within a few bus cycles, as the controller
// pairs them.
void DisplayDriver::WriteByte(RegisterSelect registerSelect, std::uint8_t byte) {
    if (!wiring_.FourBit()) {
        PutData(byte);
        Strobe(registerSelect, StrobeWait::Strobe, StrobeWait::Strobe, StrobeEnd::Execution);
        return;
    }
    PutData(static_cast<std::uint8_t>(byte & HighNibble));
    Strobe(registerSelect, StrobeWait::Strobe, StrobeWait::Cycle, StrobeEnd::Nibble);
    PutData(static_cast<std::uint8_t>(byte << NibbleBits));
    Strobe(registerSelect, StrobeWait::Cycle, StrobeWait::Cycle, StrobeEnd::Execution);
}

void DisplayDriver::WriteInstruction(std::uint8_t instruction) {
    WriteByte(RegisterSelect::Instruction, instruction);
}

void DisplayDriver::WriteDataByte(std::uint8_t character) {
    WriteByte(RegisterSelect::Data, character);
}

void DisplayDriver::WriteNibble(std::uint8_t nibble) {
    PutData(static_cast<std::uint8_t>(nibble << NibbleBits));
    Strobe(RegisterSelect::Instruction, StrobeWait::Strobe, StrobeWait::Strobe,
           StrobeEnd::FixedWait);
}

// All data pins low, E low, RS at instruction, pin 16 low: the state the port
// is left in when the panel closes. On every cable that is every pin low.
void DisplayDriver::ParkPort() {
    LineLevels parked;
    parked.running = false;
    Drive(parked, BothRegisters);
}

void DisplayDriver::Drive(const LineLevels& next, RegisterSet registers) {
    lines_ = next;
    const RegisterValues values = RegistersFor(wiring_, next);
    if (registers.data) {
        port_.PortOut(DataPort, values.data);
        dataWritten_ = values.data;
    }
    if (registers.control) {
        port_.PortOut(ControlPort, values.control);
        controlWritten_ = values.control;
    }
}

bool DisplayDriver::EnablesLow() const {
    const RegisterValues written{dataWritten_.value_or(0), controlWritten_.value_or(0)};
    for (const ModuleLine enable : {ModuleLine::E, ModuleLine::E2}) {
        const auto pin = wiring_.PinOf(enable);
        if (!pin) {
            continue;
        }
        const bool known = IsDataPin(*pin) ? dataWritten_.has_value() : controlWritten_.has_value();
        if (!known || DrivenHigh(wiring_, enable, written)) {
            return false;
        }
    }
    return true;
}

// With E low the module drives nothing, so R/W and the direction may change.
void DisplayDriver::TurnDataLines(bool in, RegisterSelect registerSelect) {
    LineLevels next = lines_;
    next.enable = false;
    next.enable2 = false;
    next.registerSelect = registerSelect;
    next.read = in;
    next.dataLinesIn = in;
    next.running = true;
    Drive(next, ControlRegister);
}

std::uint8_t DisplayDriver::ReadCycle() {
    PortReader& reader = Reader();
    LineLevels next = lines_;
    next.enable = true;
    Drive(next, ControlRegister);
    // The module's byte stands on the lines tDDR after E rose: 160 ns at
    // 5 V, 360 ns at 2.7 V.
    DelayMicroseconds(CycleDelayUs);
    const std::uint8_t data = reader.PortIn(DataPort);
    const std::uint8_t status = ReadsStatus(wiring_) ? reader.PortIn(StatusPort) : 0;
    next.enable = false;
    Drive(next, ControlRegister);
    // E stays low for the rest of the cycle, tcycE.
    DelayMicroseconds(CycleDelayUs);
    return DataLinesRead(wiring_, data, status);
}

std::uint8_t DisplayDriver::ReadByte(RegisterSelect registerSelect) {
    static_cast<void>(Reader());
    TurnDataLines(true, registerSelect);
    DelayMicroseconds(CycleDelayUs); // RS and R/W set up before E rises, tAS
    std::uint8_t byte = ReadCycle();
    if (wiring_.FourBit()) {
        byte = static_cast<std::uint8_t>((byte & HighNibble) | (ReadCycle() >> NibbleBits));
    }
    TurnDataLines(false, registerSelect);
    return byte;
}

DisplayDriver::BusyTime DisplayDriver::WaitWhileBusy() {
    static_cast<void>(Reader());
    const double limit =
        WaitTargetTicks(static_cast<double>(BusyLimitUs), static_cast<double>(CounterFrequency));
    // From E's fall, which set the flag.
    std::int64_t start = 0;
    counter_.QueryPerformanceCounter(&start);
    DelayMicroseconds(CycleDelayUs); // data and RS held after E's fall, tH and tAH
    TurnDataLines(true, RegisterSelect::Instruction);
    DelayMicroseconds(CycleDelayUs); // tAS
    BusyTime time;
    for (;;) {
        // The moment of the reading, a bus cycle's wait before it.
        std::int64_t now = 0;
        counter_.QueryPerformanceCounter(&now);
        std::uint8_t byte = ReadCycle();
        if (wiring_.FourBit()) {
            // The second half, the address counter's low bits, keeps the
            // nibbles paired.
            static_cast<void>(ReadCycle());
        }
        if ((byte & BusyFlag) == 0) {
            time.firstClearTicks = now - start;
            break;
        }
        time.lastSetTicks = now - start;
        if (static_cast<double>(now - start) > limit) {
            TurnDataLines(false, RegisterSelect::Instruction);
            throw BusyFlagStuck(BusyFlagStuckMessage(wiring_, BusyLimitUs));
        }
    }
    TurnDataLines(false, RegisterSelect::Instruction);
    lastBusyTime_ = time;
    return time;
}

bool DisplayDriver::DataLinesTurnToInput() {
    PortReader& reader = Reader();
    std::uint8_t readable = 0; // the data lines on data pins
    for (int bit = 0; bit < 8; ++bit) {
        const auto pin = wiring_.PinOf(DataLine(bit));
        if (pin && IsDataPin(*pin)) {
            readable = static_cast<std::uint8_t>(readable | (1U << bit));
        }
    }
    bool readBackAsGiven = true;
    for (const std::uint8_t given : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        PutData(given);
        LineLevels next = lines_;
        next.enable = false;
        next.enable2 = false;
        next.read = false; // R/W low and E low: the module drives nothing
        next.dataLinesIn = true;
        Drive(next, ControlRegister);
        DelayMicroseconds(CycleDelayUs);
        const std::uint8_t status = ReadsStatus(wiring_) ? reader.PortIn(StatusPort) : 0;
        const std::uint8_t read = DataLinesRead(wiring_, reader.PortIn(DataPort), status);
        next.dataLinesIn = false;
        Drive(next, ControlRegister);
        readBackAsGiven = readBackAsGiven && ((read ^ given) & readable) == 0;
    }
    return !readBackAsGiven;
}

} // namespace veldrin
