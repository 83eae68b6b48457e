#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace veldrin::sim {

// The HD44780U's two character generators: A00 (Japanese) holds ASCII with
// the yen sign, katakana, and Greek and mathematical symbols; A02 (European)
// holds ASCII, Western European, Cyrillic and Greek letters, and symbols.
enum class CharacterRomVariant { A00, A02 };

// Five bits a row (bit 4 is the leftmost dot), eight rows top to bottom; the
// eighth row is the cursor row.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph the module draws for a character code: CGRAM patterns for codes
// 0x00-0x0F (0x08-0x0F mirror 0x00-0x07), the chosen ROM's table above; a
// cell that the datasheet's table leaves empty is dark.
[[nodiscard]] Glyph GlyphFor(std::uint8_t code, CharacterRomVariant rom,
                             std::span<const std::uint8_t, 64> cgram);

} // namespace veldrin::sim
