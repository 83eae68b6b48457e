#pragma once

#include <array>
#include <cstdint>

namespace veldrin::module {

inline constexpr std::uint8_t Blank = 0x20;

// Everything the HD44780's registers and RAM hold that shows on the module or
// decides what a later write does. The defaults are the datasheet's internal
// reset at power-on: 8-bit bus, one line, 5x8 font, display, cursor and blink
// off, increment without shift, DDRAM blank, address 0. The datasheet leaves
// the CGRAM's contents at power-on undefined; here they start at zero.
struct ControllerState {
    std::array<std::uint8_t, 128> ddram = BlankDdram();
    std::array<std::uint8_t, 64> cgram{};
    std::uint8_t addressCounter = 0;
    bool addressingCgram = false; // the last address set was a CGRAM address
    bool increment = true;        // I/D
    bool shiftOnWrite = false;    // S
    bool displayOn = false;       // D
    bool cursorOn = false;        // C
    bool blinkOn = false;         // B
    bool eightBitBus = true;      // DL
    bool twoLines = false;        // N
    bool largeFont = false;       // F: 5x10 dots
    bool functionSetRun = false;  // a function set has run since power-on
    // How many positions the display window has moved left over the lines,
    // kept modulo 80 so that it means the same in both modes' line lengths.
    int displayShift = 0;

    // Still as the internal reset left the glass: no function set has run and
    // the display is off. A real module with its contrast set then shows its
    // line one as dark blocks and its line two empty.
    [[nodiscard]] constexpr bool Uninitialised() const { return !functionSetRun && !displayOn; }

    friend bool operator==(const ControllerState&, const ControllerState&) = default;

private:
    static constexpr std::array<std::uint8_t, 128> BlankDdram() {
        std::array<std::uint8_t, 128> blank{};
        blank.fill(Blank);
        return blank;
    }
};

} // namespace veldrin::module
