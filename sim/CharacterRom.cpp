/*
 * Picks the dot pattern for a character code. The lowest codes come from the caller's CGRAM, and
 * the ASCII range comes from a table that both ROM variants share, with three codes replaced for
 * A00. Codes outside both ranges get the same placeholder in either variant.
 */
#include "sim/CharacterRom.h"

#include "sim/GlyphTables.h"

namespace veldrin::sim {

namespace {

constexpr std::uint8_t CgramCodes = 0x10; // 0x00-0x0F; 0x08-0x0F mirror 0x00-0x07
constexpr std::uint8_t CgramPatternMask = 0x07;
constexpr std::uint8_t CgramRowMask = 0x1F; // the five dots of a pattern row
constexpr std::uint8_t LastAscii = 0x7F;
constexpr std::uint8_t YenCode = 0x5C;
constexpr std::uint8_t RightArrowCode = 0x7E;
constexpr std::uint8_t LeftArrowCode = 0x7F;

Glyph CgramGlyph(std::uint8_t code, std::span<const std::uint8_t, 64> cgram) {
    // Eight bytes make a pattern, so code 0x0A masks to pattern 2 and starts at byte 16.
    const std::size_t first = std::size_t{static_cast<std::uint8_t>(code & CgramPatternMask)} * 8;
    Glyph glyph{};
    for (std::size_t row = 0; row < glyph.size(); ++row) {
        glyph[row] = cgram[first + row] & CgramRowMask;
    }
    return glyph;
}

Glyph A00Glyph(std::uint8_t code) {
    switch (code) {
    case YenCode:
        return glyphs::Yen;
    case RightArrowCode:
        return glyphs::RightArrow;
    case LeftArrowCode:
        return glyphs::LeftArrow;
    default:
        // The index has no check of its own; GlyphFor passes only codes from FirstAscii to
        // LastAscii.
        return glyphs::Ascii[code - glyphs::FirstAscii];
    }
}

} // namespace

Glyph GlyphFor(std::uint8_t code, CharacterRomVariant rom,
               std::span<const std::uint8_t, 64> cgram) {
    if (code < CgramCodes) {
        return CgramGlyph(code, cgram);
    }
    if (code < glyphs::FirstAscii || code > LastAscii) {
        return glyphs::Placeholder;
    }
    return rom == CharacterRomVariant::A00 ? A00Glyph(code)
                                           : glyphs::Ascii[code - glyphs::FirstAscii];
}

} // namespace veldrin::sim
