/*
 * Turns the port's pin levels into the levels of the module's lines through a cable's map, and
 * writes that map as text. LinesOn asks for the level of each line in turn: the line's pin is
 * looked up in the Wiring, then PortDrivesHigh finds the register bit behind that pin. Nothing
 * here keeps state.
 */
#include "module/Wiring.h"

namespace veldrin::module {

namespace {

constexpr int DataLines = 8;

// Control bits 0-3 by the pin each reaches.
constexpr std::uint8_t ControlPinMask(int pin) {
    switch (pin) {
    case 1:
        return 0x01;
    case 14:
        return 0x02;
    case 16:
        return 0x04;
    default:
        // Any other number would land here too, so PortDrivesHigh checks IsControlPin before it
        // calls this.
        return 0x08; // pin 17
    }
}

bool LevelOn(const Wiring& wiring, PinLevels pins, ModuleLine line) {
    const auto pin = wiring.PinOf(line);
    // The pin is tested first because a grounded line has none to dereference; it reads low.
    return pin && PortDrivesHigh(pins, *pin);
}

std::string PinText(std::optional<int> pin) {
    return pin ? std::to_string(*pin) : "gnd";
}

} // namespace

std::string LineName(ModuleLine line) {
    switch (line) {
    case ModuleLine::E:
        return "E";
    case ModuleLine::RS:
        return "RS";
    case ModuleLine::RW:
        return "RW";
    case ModuleLine::E2:
        return "E2";
    default:
        // Relies on D0 to D7 standing in a row in ModuleLine: D5 has value 8 and D0 has 3, giving
        // "D5".
        return "D" + std::to_string(static_cast<int>(line) - static_cast<int>(ModuleLine::D0));
    }
}

std::string Wiring::Map() const {
    std::string map = "E=" + PinText(PinOf(ModuleLine::E)) +
                      ",RS=" + PinText(PinOf(ModuleLine::RS)) +
                      ",RW=" + PinText(PinOf(ModuleLine::RW));
    // Data lines on consecutive pins in order read as one range.
    const int first = FourBit() ? 4 : 0;
    bool consecutive = true;
    for (int bit = first; bit < DataLines; ++bit) {
        const auto pin = PinOf(DataLine(bit));
        // If the first line has no pin, consecutive turns false before that pin is dereferenced,
        // and stays false. With D4 on pin 6, D7 must be on 6 + 7 - 4 = 9.
        consecutive = consecutive && pin && *pin == *PinOf(DataLine(first)) + bit - first;
    }
    if (consecutive) {
        map += ",D=" + std::to_string(*PinOf(DataLine(first))) + "-" +
               std::to_string(*PinOf(DataLine(DataLines - 1)));
    } else {
        for (int bit = first; bit < DataLines; ++bit) {
            map += "," + LineName(DataLine(bit)) + "=" + PinText(PinOf(DataLine(bit)));
        }
    }
    if (HasSecondEnable()) {
        map += ",E2=" + PinText(PinOf(ModuleLine::E2));
    }
    return map;
}

bool PortDrivesHigh(PinLevels pins, int pin) {
    if (IsDataPin(pin)) {
        // Pin 2 carries bit 0 and pin 9 bit 7.
        return pins.dataLinesIn || ((pins.dataPins >> (pin - 2)) & 1) != 0;
    }
    if (IsControlPin(pin)) {
        return (pins.controlPins & ControlPinMask(pin)) != 0;
    }
    return true; // a status input: nothing on the port's side drives it
}

BusLines LinesOn(const Wiring& wiring, PinLevels pins) {
    BusLines lines;
    lines.enable = LevelOn(wiring, pins, ModuleLine::E);
    lines.enable2 = LevelOn(wiring, pins, ModuleLine::E2);
    lines.registerSelect =
        LevelOn(wiring, pins, ModuleLine::RS) ? Register::Data : Register::Instruction;
    lines.readWrite =
        LevelOn(wiring, pins, ModuleLine::RW) ? BusDirection::Read : BusDirection::Write;
    for (int bit = 0; bit < DataLines; ++bit) {
        if (LevelOn(wiring, pins, DataLine(bit))) {
            lines.data = static_cast<std::uint8_t>(lines.data | (1U << bit));
        }
    }
    return lines;
}

} // namespace veldrin::module
