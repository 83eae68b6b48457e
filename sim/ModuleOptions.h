#pragma once

#include "sim/CharacterRom.h"

#include <array>
#include <string>

namespace veldrin::sim {

// The widths, in characters a line, that HD44780 modules are made in.
inline constexpr std::array ModuleWidths{8, 16, 20, 24, 40};

// What the simulated module is: how wide, and which character ROM its
// controller carries.
struct ModuleOptions {
    int columns = 16; // one of ModuleWidths
    CharacterRomVariant rom = CharacterRomVariant::A00;
};

[[nodiscard]] constexpr bool IsModuleWidth(int columns) {
    for (const int width : ModuleWidths) {
        if (width == columns) {
            return true;
        }
    }
    return false;
}

// The widths joined by `separator`, with `last` before the last one:
// "8|16|20|24|40" or "8, 16, 20, 24 or 40".
[[nodiscard]] inline std::string ModuleWidthList(const std::string& separator,
                                                 const std::string& last) {
    std::string list;
    for (std::size_t i = 0; i < ModuleWidths.size(); ++i) {
        if (i > 0) {
            list += i + 1 == ModuleWidths.size() ? last : separator;
        }
        list += std::to_string(ModuleWidths[i]);
    }
    return list;
}

} // namespace veldrin::sim
