#pragma once

#include "module/CharacterRom.h"
#include "module/Wiring.h"
#include "module/WiringPresets.h"

#include <array>
#include <string>

namespace veldrin::module {

// The widths, in characters a line, that HD44780 modules are made in.
inline constexpr std::array ModuleWidths{8, 16, 20, 24, 40};

// The line counts of modules driven by one controller. A four-line module
// folds each of the controller's two lines over two rows of the glass; it is
// made 16 or 20 columns wide (a 40x4 module needs two controllers).
inline constexpr std::array ModuleLineCounts{2, 4};
inline constexpr std::array FourLineWidths{16, 20};

// One-line modules: 8, 20 and 40 columns show the start of the controller's
// one line. A 16x1 module comes in two kinds: the common one is addressed as
// 8x2 (its right half shows the second line, from 0x40); the other shows 16
// positions of one line.
inline constexpr std::array OneLineWidths{8, 16, 20, 40};

// A 40x4 module carries two controllers, each with its own E: lines 1-2 on
// the first, 3-4 on the second.
inline constexpr int TwoControllerColumns = 40;
inline constexpr int TwoControllerLines = 4;

// The oscillator's frequencies that modules run at, in kHz: 270 is the
// datasheet's, slow clones run near 190.
inline constexpr int DefaultOscillatorKhz = 270;
inline constexpr int LowestOscillatorKhz = 100;
inline constexpr int HighestOscillatorKhz = 1000;

// What the simulated module is: how wide, how many lines, which character
// ROM its controller carries, the cable to the port and the oscillator.
struct ModuleOptions {
    int columns = 16; // one of ModuleWidths
    CharacterRomVariant rom = CharacterRomVariant::A00;
    int lines = 2; // 1, 2 or 4 (see IsModuleSize)
    Wiring wiring = VeldrinWiring();
    int oscillatorKhz = DefaultOscillatorKhz;
    // A 16x1 module addressed as 8x2: columns 8-15 show the second line.
    bool splitLine = false;
};

namespace detail {
template <typename Table> constexpr bool Contains(const Table& table, int value) {
    for (const int entry : table) {
        if (entry == value) {
            return true;
        }
    }
    return false;
}
} // namespace detail

[[nodiscard]] constexpr bool IsModuleWidth(int columns) {
    return detail::Contains(ModuleWidths, columns);
}

[[nodiscard]] constexpr bool IsModuleLineCount(int lines) {
    return detail::Contains(ModuleLineCounts, lines);
}

// Whether a module of this many columns and lines is made with one controller.
[[nodiscard]] constexpr bool IsModuleSize(int columns, int lines) {
    if (lines == 1) {
        return detail::Contains(OneLineWidths, columns);
    }
    return IsModuleWidth(columns) && IsModuleLineCount(lines) &&
           (lines != 4 || detail::Contains(FourLineWidths, columns));
}

// Whether the module needs two controllers (40x4).
[[nodiscard]] constexpr bool IsTwoControllerSize(int columns, int lines) {
    return columns == TwoControllerColumns && lines == TwoControllerLines;
}

[[nodiscard]] constexpr bool IsValidOscillator(int khz) {
    return khz >= LowestOscillatorKhz && khz <= HighestOscillatorKhz;
}

// A table's entries joined by `separator`, with `last` before the last one:
// "8|16|20|24|40" or "8, 16, 20, 24 or 40".
template <typename Table>
[[nodiscard]] std::string ListOf(const Table& table, const std::string& separator,
                                 const std::string& last) {
    std::string list;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            list += i + 1 == table.size() ? last : separator;
        }
        list += std::to_string(table[i]);
    }
    return list;
}

[[nodiscard]] inline std::string ModuleWidthList(const std::string& separator,
                                                 const std::string& last) {
    return ListOf(ModuleWidths, separator, last);
}

} // namespace veldrin::module
