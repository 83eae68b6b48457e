#include "module/CableLines.h"

// The cable as plain numbers, and the module's lines it makes of the port's
// pins: what the module's core runs on, apart from the cable table's text,
// so that a port library that carries the core carries no string code.

namespace veldrin::module {

namespace {

constexpr int DataLines = 8;

// The level the port gives every connector pin, bit n for pin n: data
// pins 2-9, control pins 1, 14, 16 and 17, and high elsewhere (inputs with
// pull-ups); bit 0, "pin 0", is the ground a line without a pin is tied to.
std::uint32_t LevelsOfPins(PinLevels pins) {
    std::uint32_t levels = ~std::uint32_t{1};
    const std::uint32_t data = pins.dataLinesIn ? 0xFFU : pins.dataPins;
    levels = (levels & ~(0xFFU << 2)) | (data << 2);
    const auto put = [&levels](int pin, bool high) {
        levels = high ? levels | (1U << pin) : levels & ~(1U << pin);
    };
    put(1, pins.Pin1());
    put(14, pins.Pin14());
    put(16, pins.Pin16());
    put(17, pins.Pin17());
    return levels;
}

// A line's level as 0 or 1: the pin's, ground for none (0, and any number
// past the connector's, as CablePins reads them). Without a branch: a
// program's data bytes would mispredict one a bit.
std::uint32_t BitOn(const CablePins& cable, std::uint32_t levels, ModuleLine line) {
    const std::uint8_t pin = cable.pins[static_cast<std::size_t>(line)];
    const std::uint32_t onConnector = pin <= 17 ? 1U : 0U;
    return (levels >> (pin & 31U)) & onConnector;
}

bool LevelOn(const CablePins& cable, std::uint32_t levels, ModuleLine line) {
    return BitOn(cable, levels, line) != 0;
}

} // namespace

bool PortDrivesHigh(PinLevels pins, int pin) {
    return pin <= 0 || pin > 31 || ((LevelsOfPins(pins) >> pin) & 1) != 0;
}

CablePins CablePinsOf(const Wiring& wiring) {
    CablePins cable;
    for (std::size_t line = 0; line < ModuleLineCount; ++line) {
        const auto pin = wiring.pins[line];
        cable.pins[line] = pin && *pin >= 1 && *pin <= 17 ? static_cast<std::uint8_t>(*pin) : 0;
    }
    return cable;
}

bool LineHighOn(const CablePins& cable, PinLevels pins, ModuleLine line) {
    return LevelOn(cable, LevelsOfPins(pins), line);
}

BusLines LinesOn(const CablePins& wiring, PinLevels pinLevels) {
    const std::uint32_t pins = LevelsOfPins(pinLevels);
    BusLines lines;
    lines.enable = LevelOn(wiring, pins, ModuleLine::E);
    lines.enable2 = LevelOn(wiring, pins, ModuleLine::E2);
    lines.registerSelect =
        LevelOn(wiring, pins, ModuleLine::RS) ? Register::Data : Register::Instruction;
    lines.readWrite =
        LevelOn(wiring, pins, ModuleLine::RW) ? BusDirection::Read : BusDirection::Write;
    std::uint32_t data = 0;
    for (int bit = 0; bit < DataLines; ++bit) {
        data |= BitOn(wiring, pins, DataLine(bit)) << bit;
    }
    lines.data = static_cast<std::uint8_t>(data);
    return lines;
}

} // namespace veldrin::module
