#include "module/CableLines.h"

namespace veldrin::module {

namespace {

constexpr int DataLines = 8;

bool LevelOn(const Wiring& wiring, PinLevels pins, ModuleLine line) {
    const auto pin = wiring.PinOf(line);
    return pin && PortDrivesHigh(pins, *pin);
}

} // namespace

bool PortDrivesHigh(PinLevels pins, int pin) {
    if (IsDataPin(pin)) {
        return pins.dataLinesIn || (pins.dataPins & DataBitOf(pin)) != 0;
    }
    if (IsControlPin(pin)) {
        return (pins.controlPins & ControlBitOf(pin)) != 0;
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
