#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace veldrin::module {

// The HD44780U's two character generators: A00 (Japanese) holds ASCII with
// the yen sign, katakana, and Greek and mathematical symbols; A02 (European)
// holds ASCII, Western European, Cyrillic and Greek letters, and symbols.
enum class CharacterRomVariant { A00, A02 };

// Five bits a row (bit 4 is the leftmost dot), eight rows top to bottom; the
// eighth row is the cursor row.
using Glyph = std::array<std::uint8_t, 8>;

// A cell of the 5x10 font: ten rows of dots and the cursor row below them.
inline constexpr int TallGlyphRows = 11;
using TallGlyph = std::array<std::uint8_t, TallGlyphRows>;

// The glyph the module draws for a character code: CGRAM patterns for codes
// 0x00-0x0F (0x08-0x0F mirror 0x00-0x07), the chosen ROM's table above; a
// cell that the datasheet's table leaves empty is dark.
[[nodiscard]] Glyph GlyphFor(std::uint8_t code, CharacterRomVariant rom,
                             std::span<const std::uint8_t, 64> cgram);

} // namespace veldrin::module

namespace veldrin::module {

// The glyph for a code in a cell of eleven dot rows. In the 5x10 font
// (largeFont) the CGRAM holds four patterns of sixteen bytes, of which the
// first eleven rows are drawn: codes 0x00-0x0F select them by bits 1-2
// (0x00 and 0x01 both show the first); the ROM's glyphs keep their rows,
// the lower ones dark. In the 5x8 font it is GlyphFor's glyph, rows 8-10 dark.
[[nodiscard]] TallGlyph TallGlyphFor(std::uint8_t code, CharacterRomVariant rom,
                                     std::span<const std::uint8_t, 64> cgram, bool largeFont);

} // namespace veldrin::module
