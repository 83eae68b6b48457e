/*
 * Executes latched bytes on one ControllerState and answers reads from it. Execute picks the
 * instruction or data write and reports whether the state changed; the handlers share StepAddress
 * for moving the address counter and ShiftDisplay for moving the window. Nothing here waits or
 * tracks busy time: the static functions only compute durations for the caller. ReadOut leaves the
 * state alone, so a data read is completed by calling StepAfterDataRead afterwards.
 */
#include "module/Hd44780.h"

#include "module/DdramAddress.h"

#include <algorithm>

namespace veldrin::module {

namespace {

// The instruction is named by its highest set bit; the bits below carry its
// options.
constexpr std::uint8_t ClearDisplayBit = 0x01;
constexpr std::uint8_t ReturnHomeBit = 0x02;
constexpr std::uint8_t EntryModeBit = 0x04;
constexpr std::uint8_t DisplayControlBit = 0x08;
constexpr std::uint8_t ShiftBit = 0x10;
constexpr std::uint8_t FunctionSetBit = 0x20;
constexpr std::uint8_t SetCgramAddressBit = 0x40;
constexpr std::uint8_t SetDdramAddressBit = 0x80;

constexpr std::uint8_t EntryIncrement = 0x02;  // I/D
constexpr std::uint8_t EntryShift = 0x01;      // S
constexpr std::uint8_t DisplayOnBit = 0x04;    // D
constexpr std::uint8_t CursorOnBit = 0x02;     // C
constexpr std::uint8_t BlinkOnBit = 0x01;      // B
constexpr std::uint8_t ShiftDisplayBit = 0x08; // S/C: display rather than cursor
constexpr std::uint8_t ShiftRightBit = 0x04;   // R/L
constexpr std::uint8_t EightBitBusBit = 0x10;  // DL
constexpr std::uint8_t TwoLinesBit = 0x08;     // N
constexpr std::uint8_t LargeFontBit = 0x04;    // F

constexpr std::uint8_t CgramAddressMask = 0x3F;
constexpr std::uint8_t DdramAddressMask = 0x7F;
constexpr int ShiftModulus = OneLinePositions; // a multiple of both line lengths

} // namespace

// Only instructions can be slow: a data byte of 0x01 takes the ordinary time, and so does the
// instruction byte 0x00, though it changes nothing.
std::int64_t Hd44780::ExecutionTimeNs(Register registerSelect, std::uint8_t byte) {
    // Clear display (0x01) and Return home (0x02, 0x03) are the slow ones.
    if (registerSelect == Register::Instruction && byte != 0 &&
        byte <= (ReturnHomeBit | ClearDisplayBit)) {
        return ClearOrHomeNs;
    }
    return InstructionNs;
}

std::int64_t Hd44780::ExecutionTimeNs(Register registerSelect, std::uint8_t byte,
                                      int oscillatorKhz) {
    const std::int64_t nominal = ExecutionTimeNs(registerSelect, byte);
    // Adding oscillatorKhz - 1 before dividing rounds up: 37,000 ns at 320 kHz is 31,218.75 and
    // becomes 31,219. The oscillator must be above zero.
    return (nominal * NominalOscillatorKhz + oscillatorKhz - 1) / oscillatorKhz;
}

std::int64_t Hd44780::AddressUpdateNs(int oscillatorKhz) {
    // 1.5 periods of the oscillator: 1.5e9 ns / (kHz * 1000).
    constexpr std::int64_t PeriodsTimesNsPerKhz = 1'500'000;
    // At 270 kHz this gives 5,556 ns, rounded up from 5,555.6.
    return (PeriodsTimesNsPerKhz + oscillatorKhz - 1) / oscillatorKhz;
}

std::uint8_t Hd44780::ReadOut(Register registerSelect, BusyAndAddress shown) const {
    if (registerSelect == Register::Instruction) {
        constexpr std::uint8_t BusyFlag = 0x80;
        // Built from what the caller passes in, not from state_, because the address on the bus
        // can lag behind the counter. Busy with address 0x27 reads as 0xA7.
        return static_cast<std::uint8_t>((shown.busy ? BusyFlag : 0) | shown.address);
    }
    if (state_.addressingCgram) {
        return state_.cgram[state_.addressCounter & CgramAddressMask];
    }
    return state_.ddram[state_.addressCounter & DdramAddressMask];
}

void Hd44780::StepAfterDataRead() {
    // Leaves shiftOnWrite out of account, which is what keeps the display still on reads.
    StepAddress(state_.increment);
}

bool Hd44780::Execute(Register registerSelect, std::uint8_t byte) {
    // The whole state is copied for the comparison at the end, so repeating a mode that is already
    // set returns false.
    const ControllerState before = state_;
    if (registerSelect == Register::Data) {
        WriteData(byte);
    } else if ((byte & SetDdramAddressBit) != 0) {
        SetDdramAddress(byte);
    } else if ((byte & SetCgramAddressBit) != 0) {
        SetCgramAddress(byte);
    } else if ((byte & FunctionSetBit) != 0) {
        SetFunction(byte);
    } else if ((byte & ShiftBit) != 0) {
        Shift(byte);
    } else if ((byte & DisplayControlBit) != 0) {
        SetDisplayControl(byte);
    } else if ((byte & EntryModeBit) != 0) {
        SetEntryMode(byte);
    } else if ((byte & ReturnHomeBit) != 0) {
        ReturnHome();
    } else if ((byte & ClearDisplayBit) != 0) {
        ClearDisplay();
    }
    return state_ != before;
}

void Hd44780::WriteData(std::uint8_t byte) {
    if (state_.addressingCgram) {
        // All eight bits are kept (the datasheet lets bits 5-7 serve as
        // general RAM); the glyph uses the low five. No display shift here.
        state_.cgram[state_.addressCounter & CgramAddressMask] = byte;
        StepAddress(state_.increment);
        return;
    }
    // An address without a cell in the current line mode drops the byte, but the step and any
    // shift below still take place.
    if (PositionOf(state_.addressCounter, state_.twoLines)) {
        state_.ddram[state_.addressCounter] = byte;
    }
    StepAddress(state_.increment);
    if (state_.shiftOnWrite) {
        // The window follows the cursor: left when incrementing, right when
        // decrementing, so the cursor stays in the same column.
        ShiftDisplay(state_.increment);
    }
}

void Hd44780::ClearDisplay() {
    // Besides blanking the DDRAM this forces the entry direction back to increment. The
    // shiftOnWrite setting, the CGRAM and the display modes are kept.
    state_.ddram.fill(Blank);
    state_.addressCounter = 0;
    state_.addressingCgram = false;
    state_.increment = true;
    state_.displayShift = 0;
}

// Unlike a clear, this keeps the DDRAM text and the entry direction.
void Hd44780::ReturnHome() {
    state_.addressCounter = 0;
    state_.addressingCgram = false;
    state_.displayShift = 0;
}

void Hd44780::SetEntryMode(std::uint8_t byte) {
    // Affects later data reads and writes only; neither the counter nor the window moves now.
    state_.increment = (byte & EntryIncrement) != 0;
    state_.shiftOnWrite = (byte & EntryShift) != 0;
}

void Hd44780::SetDisplayControl(std::uint8_t byte) {
    state_.displayOn = (byte & DisplayOnBit) != 0;
    state_.cursorOn = (byte & CursorOnBit) != 0;
    state_.blinkOn = (byte & BlinkOnBit) != 0;
}

void Hd44780::Shift(std::uint8_t byte) {
    const bool right = (byte & ShiftRightBit) != 0;
    if ((byte & ShiftDisplayBit) != 0) {
        // Shifting the display right moves the text right: the window moves left.
        ShiftDisplay(!right);
    } else {
        // The direction comes from the instruction, whatever the entry mode says. While the
        // counter points into the CGRAM, it is the CGRAM address that steps.
        StepAddress(right);
    }
}

void Hd44780::SetFunction(std::uint8_t byte) {
    // Stays set from here on, so the first function set counts as a change even if its modes match
    // the old ones. RAM and address are kept, but twoLines alters which addresses have cells and
    // how the counter steps.
    state_.functionSetRun = true;
    state_.eightBitBus = (byte & EightBitBusBit) != 0;
    state_.twoLines = (byte & TwoLinesBit) != 0;
    state_.largeFont = (byte & LargeFontBit) != 0;
}

void Hd44780::SetCgramAddress(std::uint8_t byte) {
    // The byte 0x48 selects CGRAM address 8. The flag below sends later data reads and writes to
    // the CGRAM until a DDRAM address, clear or home resets it.
    state_.addressCounter = byte & CgramAddressMask;
    state_.addressingCgram = true;
}

void Hd44780::SetDdramAddress(std::uint8_t byte) {
    // The byte 0xC0 selects 0x40, the start of the second line in two-line mode.
    state_.addressCounter = byte & DdramAddressMask;
    state_.addressingCgram = false;
}

void Hd44780::StepAddress(bool up) {
    if (state_.addressingCgram) {
        const int step = up ? 1 : -1;
        // The mask wraps the address both ways: up from 63 gives 0, and down from 0 gives 63.
        state_.addressCounter =
            static_cast<std::uint8_t>((state_.addressCounter + step) & CgramAddressMask);
        return;
    }
    state_.addressCounter = NextDdramAddress(state_.addressCounter, state_.twoLines, up);
}

void Hd44780::ShiftDisplay(bool left) {
    // A right shift adds ShiftModulus - 1 instead of subtracting 1, because % on a negative number
    // would give a negative shift. From 0 it goes to ShiftModulus - 1.
    state_.displayShift = (state_.displayShift + (left ? 1 : ShiftModulus - 1)) % ShiftModulus;
}

} // namespace veldrin::module
