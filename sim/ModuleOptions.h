#pragma once

#include "sim/CharacterRom.h"

#include <array>
#include <string>

namespace veldrin::sim {

// The widths, in characters a line, that HD44780 modules are made in.
inline constexpr std::array ModuleWidths{8, 16, 20, 24, 40};

// The line counts of modules driven by one controller. A four-line module
// folds each of the controller's two lines over two rows of the glass; it is
// made 16 or 20 columns wide (a 40x4 module needs two controllers).
inline constexpr std::array ModuleLineCounts{2, 4};
inline constexpr std::array FourLineWidths{16, 20};

// What the simulated module is: how wide, how many lines, and which character
// ROM its controller carries.
struct ModuleOptions {
    int columns = 16; // one of ModuleWidths
    CharacterRomVariant rom = CharacterRomVariant::A00;
    int lines = 2; // one of ModuleLineCounts; 4 only with one of FourLineWidths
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

// Whether a module of this many columns and lines is made.
[[nodiscard]] constexpr bool IsModuleSize(int columns, int lines) {
    return IsModuleWidth(columns) && IsModuleLineCount(lines) &&
           (lines != 4 || detail::Contains(FourLineWidths, columns));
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

} // namespace veldrin::sim
