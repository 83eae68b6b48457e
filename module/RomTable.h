#pragma once

#include "module/CharacterRom.h"
#include "module/GlyphTables.h"

#include <cstdint>

namespace veldrin::module {

// Codes below this one show the CGRAM; from it on, the ROM.
inline constexpr std::uint8_t FirstRomCode = 0x10;

// The glyph and the printed character of a ROM code, FirstRomCode to 0xFF, as
// the datasheet's table for the variant shows it.
[[nodiscard]] glyphs::RomCell RomCellAt(std::uint8_t code, CharacterRomVariant rom);

} // namespace veldrin::module
