#pragma once

#include "module/PinLevels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace veldrin::module {

// The module's lines that a cable can bring to the port: the enable, register
// select and read/write strobes, the eight data lines, and the enable of a
// second controller (the lower half of a 40x4 module).
enum class ModuleLine : std::uint8_t { E, RS, RW, D0, D1, D2, D3, D4, D5, D6, D7, E2 };
inline constexpr std::size_t ModuleLineCount = 12;

[[nodiscard]] constexpr ModuleLine DataLine(int bit) {
    return static_cast<ModuleLine>(static_cast<int>(ModuleLine::D0) + bit);
}

// "E", "RS", "RW", "D0"-"D7", "E2".
[[nodiscard]] std::string LineName(ModuleLine line);

// A cable between the DB-25 connector and the module: for each module line
// the connector pin (1-17) that it is soldered to, or none when the line is
// tied to ground. A 4-bit cable wires D4-D7 and grounds D0-D3.
struct Wiring {
    std::string name; // a preset's name, or "custom"
    std::array<std::optional<int>, ModuleLineCount> pins{};

    [[nodiscard]] std::optional<int> PinOf(ModuleLine line) const {
        return pins[static_cast<std::size_t>(line)];
    }
    [[nodiscard]] bool FourBit() const { return !PinOf(ModuleLine::D0) && PinOf(ModuleLine::D4); }
    [[nodiscard]] bool HasSecondEnable() const { return PinOf(ModuleLine::E2).has_value(); }
    // The map in the --wiring syntax, e.g. "E=1,RS=14,RW=gnd,D=2-9".
    [[nodiscard]] std::string Map() const;

    friend bool operator==(const Wiring&, const Wiring&) = default;
};

// Where the port drives or reads a pin. Pins 2-9 carry the data register,
// pins 1, 14, 16 and 17 control bits 0-3; pins 10-13 and 15 are the status
// register's inputs; pins 18-25 are ground.
[[nodiscard]] constexpr bool IsDataPin(int pin) {
    return pin >= 2 && pin <= 9;
}
[[nodiscard]] constexpr bool IsControlPin(int pin) {
    return pin == 1 || pin == 14 || pin == 16 || pin == 17;
}
[[nodiscard]] constexpr bool IsStatusPin(int pin) {
    return (pin >= 10 && pin <= 13) || pin == 15;
}

// The level the port's outputs put on a pin: the data register on pins 2-9
// while the data lines drive out, the control register (with the port's
// inversions) on pins 1, 14, 16 and 17. An input the port does not drive
// reads high at the module, whose inputs have pull-ups.
[[nodiscard]] bool PortDrivesHigh(PinLevels pins, int pin);

// The module's lines as a cable sets them from the port's pins; a grounded
// line is low.
[[nodiscard]] BusLines LinesOn(const Wiring& wiring, PinLevels pins);

} // namespace veldrin::module
