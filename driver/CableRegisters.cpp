/*
 * Translates between the levels on the module's lines and the bits in the parallel port's
 * registers, for whichever pins a wiring uses. In one direction, wanted levels become the data and
 * control bytes to write; in the other, register bytes are turned back into line levels. Both
 * directions allow for pins whose level is the opposite of their bit. The remaining functions
 * answer which registers a set of lines needs and whether a cable can read the module at all.
 */
#include "driver/CableRegisters.h"

#include "driver/PortRegisters.h"

namespace veldrin {

namespace {

constexpr int DataLines = 8;
constexpr int InitPin = 16;

// Every control pin low: the inverted pins' bits set, pin 16's clear.
constexpr std::uint8_t ControlAllLow = 0x0B;

bool LevelOf(const LineLevels& levels, ModuleLine line) {
    switch (line) {
    case ModuleLine::E:
        return levels.enable;
    case ModuleLine::E2:
        return levels.enable2;
    case ModuleLine::RS:
        return levels.registerSelect == RegisterSelect::Data;
    case ModuleLine::RW:
        return levels.read;
    default: {
        // Relies on D0 to D7 being consecutive enumerators: D5 gives 5, so data 0x20 makes that
        // line high.
        const int bit = static_cast<int>(line) - static_cast<int>(ModuleLine::D0);
        return ((levels.data >> bit) & 1) != 0;
    }
    }
}

bool PinTaken(const Wiring& wiring, int pin) {
    for (const auto& taken : wiring.pins) {
        if (taken == pin) {
            return true;
        }
    }
    return false;
}

// Changes the one bit behind the pin and leaves the others alone. On an inverted pin a high level
// means a clear bit, so driving pin 1 high clears its bit. A pin that is neither data nor control
// changes nothing.
void Put(RegisterValues& values, int pin, bool high) {
    if (IsDataPin(pin)) {
        values.data = static_cast<std::uint8_t>(high ? values.data | DataBitOf(pin)
                                                     : values.data & ~DataBitOf(pin));
    } else if (IsControlPin(pin)) {
        const bool bitSet = high != InvertedAtConnector(pin);
        values.control = static_cast<std::uint8_t>(bitSet ? values.control | ControlBitOf(pin)
                                                          : values.control & ~ControlBitOf(pin));
    }
}

std::string PinName(int pin) {
    return "pin " + std::to_string(pin);
}

} // namespace

RegisterValues RegistersFor(const Wiring& wiring, const LineLevels& levels) {
    RegisterValues values{0x00, ControlAllLow};
    // Pin 16 follows `running` only while no module line uses it; otherwise the loop below gives
    // it that line's level.
    if (!PinTaken(wiring, InitPin)) {
        Put(values, InitPin, levels.running);
    }
    for (std::size_t i = 0; i < ModuleLineCount; ++i) {
        const auto line = static_cast<ModuleLine>(i);
        // A line without a pin, such as R/W tied to ground or D0 to D3 on a 4-bit cable, has no
        // bit to set.
        if (const auto pin = wiring.PinOf(line)) {
            Put(values, *pin, LevelOf(levels, line));
        }
    }
    // The direction of the data lines is a control bit that reaches no pin, so the loop over the
    // lines cannot set it.
    if (levels.dataLinesIn) {
        values.control = static_cast<std::uint8_t>(values.control | ControlDataLinesIn);
    }
    return values;
}

// Tells which registers have to be written to move these lines. Both are set when the lines are
// spread over data and control pins, neither when none of them is wired.
RegisterSet RegistersCarrying(const Wiring& wiring, std::initializer_list<ModuleLine> lines) {
    RegisterSet set;
    for (const ModuleLine line : lines) {
        if (const auto pin = wiring.PinOf(line)) {
            set.data = set.data || IsDataPin(*pin);
            set.control = set.control || IsControlPin(*pin);
        }
    }
    return set;
}

RegisterSet RegistersCarryingData(const Wiring& wiring) {
    RegisterSet set;
    for (int bit = 0; bit < DataLines; ++bit) {
        const RegisterSet one = RegistersCarrying(wiring, {DataLine(bit)});
        set.data = set.data || one.data;
        set.control = set.control || one.control;
    }
    return set;
}

// Undoes what Put does for one line: with control 0x0B, pin 1 has its bit set and is inverted, so
// the line is low. An unwired line counts as low.
bool DrivenHigh(const Wiring& wiring, ModuleLine line, const RegisterValues& values) {
    const auto pin = wiring.PinOf(line);
    if (!pin) {
        return false;
    }
    if (IsDataPin(*pin)) {
        return (values.data & DataBitOf(*pin)) != 0;
    }
    if (IsControlPin(*pin)) {
        return ((values.control & ControlBitOf(*pin)) != 0) != InvertedAtConnector(*pin);
    }
    return false;
}

// Puts the module's data byte together from the two registers, by line rather than by pin, so bit
// 7 of the result is D7 wherever it is wired. On an inverted status pin a clear bit means high.
// Lines that are unwired or on a control pin read as 0.
std::uint8_t DataLinesRead(const Wiring& wiring, std::uint8_t dataRegister,
                           std::uint8_t statusRegister) {
    std::uint8_t lines = 0;
    for (int bit = 0; bit < DataLines; ++bit) {
        const auto pin = wiring.PinOf(DataLine(bit));
        bool high = false;
        if (pin && IsDataPin(*pin)) {
            high = (dataRegister & DataBitOf(*pin)) != 0;
        } else if (pin && IsStatusPin(*pin)) {
            high = ((statusRegister & StatusBitOf(*pin)) != 0) != InvertedAtConnector(*pin);
        }
        lines = static_cast<std::uint8_t>(high ? lines | (1U << bit) : lines);
    }
    return lines;
}

bool ReadsStatus(const Wiring& wiring) {
    for (int bit = 0; bit < DataLines; ++bit) {
        const auto pin = wiring.PinOf(DataLine(bit));
        if (pin && IsStatusPin(*pin)) {
            return true;
        }
    }
    return false;
}

// Returns the first obstacle found, or nothing when the cable can read. R/W comes first, since
// without it no other change to the cable would help.
std::optional<std::string> WhyNoReads(const Wiring& wiring) {
    if (!wiring.PinOf(ModuleLine::RW)) {
        return "the cable ties R/W to ground, so the module only ever takes data: wire R/W "
               "(module pin 5) to a control pin, as the winamp and lcdtime cables do "
               "(RW=14)";
    }
    // During a read the port stops driving its data pins, so a strobe on one of them would lose
    // its level. E2 is skipped on cables that do not wire it.
    for (const ModuleLine strobe :
         {ModuleLine::E, ModuleLine::RS, ModuleLine::RW, ModuleLine::E2}) {
        const auto pin = wiring.PinOf(strobe);
        if (pin && !IsControlPin(*pin)) {
            return LineName(strobe) + " is on " + PinName(*pin) +
                   ", a data pin, which turns to input with the data lines for a read: put " +
                   LineName(strobe) + " on a control pin (1, 14, 16 or 17)";
        }
    }
    for (int bit = 0; bit < DataLines; ++bit) {
        const auto pin = wiring.PinOf(DataLine(bit));
        if (pin && IsControlPin(*pin)) {
            return LineName(DataLine(bit)) + " is on " + PinName(*pin) +
                   ", a control pin, which the port cannot read: put the data lines on pins "
                   "2-9";
        }
    }
    return std::nullopt;
}

} // namespace veldrin
