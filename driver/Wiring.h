#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace veldrin {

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

// The data register's bit on a data pin: bit 0 on pin 2, ..., bit 7 on pin 9.
[[nodiscard]] constexpr std::uint8_t DataBitOf(int pin) {
    return static_cast<std::uint8_t>(1U << (pin - 2));
}

// The control register's bit on a control pin: bit 0 on pin 1, bit 1 on
// pin 14, bit 2 on pin 16, bit 3 on pin 17.
[[nodiscard]] constexpr std::uint8_t ControlBitOf(int pin) {
    switch (pin) {
    case 1:
        return 0x01;
    case 14:
        return 0x02;
    case 16:
        return 0x04;
    default:
        return 0x08; // pin 17
    }
}

// The status register's bit on a status pin: bits 3-7 read pins 15, 13, 12,
// 10 and 11.
[[nodiscard]] constexpr std::uint8_t StatusBitOf(int pin) {
    switch (pin) {
    case 15:
        return 0x08;
    case 13:
        return 0x10;
    case 12:
        return 0x20;
    case 10:
        return 0x40;
    default:
        return 0x80; // pin 11
    }
}

// The pins whose register bit is inverted at the connector: control pins 1,
// 14 and 17 (a set bit gives a low pin) and status pin 11 (a high pin reads 0).
[[nodiscard]] constexpr bool InvertedAtConnector(int pin) {
    return pin == 1 || pin == 14 || pin == 17 || pin == 11;
}

// The control pins by the names that the kernel and other LCD programs give
// their signals, which a map may write in place of the pin's number.
struct ControlSignal {
    const char* name;
    int pin;
};
inline constexpr ControlSignal ControlSignals[] = {
    {"STROBE", 1},
    {"AUTOFD", 14},
    {"INIT", 16},
    {"SLCTIN", 17},
};

} // namespace veldrin
