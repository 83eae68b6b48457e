/*
 * Picks the dot rows for a character code: codes below FirstRomCode come from the caller's CGRAM
 * bytes, the others from the ROM table. TallGlyphFor reads the CGRAM itself only for the large
 * font and otherwise pads what GlyphFor gives.
 */
#include "module/CharacterRom.h"

#include "module/RomTable.h"

#include <algorithm>

namespace veldrin::module {

namespace {

constexpr std::uint8_t CgramPatternMask = 0x07; // 0x08-0x0F mirror 0x00-0x07
constexpr std::uint8_t CgramRowMask = 0x1F;     // the five dots of a pattern row

Glyph CgramGlyph(std::uint8_t code, std::span<const std::uint8_t, 64> cgram) {
    // Code 0x0A masks to 2 and starts at byte 16; the highest start, 56, ends with row 7 on byte
    // 63.
    const std::size_t first = std::size_t{static_cast<std::uint8_t>(code & CgramPatternMask)} * 8;
    Glyph glyph{};
    for (std::size_t row = 0; row < glyph.size(); ++row) {
        glyph[row] = cgram[first + row] & CgramRowMask;
    }
    return glyph;
}

} // namespace

TallGlyph TallGlyphFor(std::uint8_t code, CharacterRomVariant rom,
                       std::span<const std::uint8_t, 64> cgram, bool largeFont) {
    TallGlyph tall{};
    if (largeFont && code < FirstRomCode) {
        constexpr std::size_t TallPatternBytes = 16;
        // Code 0x05 gives (5 >> 1) & 3 = 2 and starts at byte 32; the last pattern starts at 48
        // and its eleventh row is byte 58.
        const std::size_t first =
            std::size_t{static_cast<std::uint8_t>((code >> 1) & 0x03)} * TallPatternBytes;
        for (std::size_t row = 0; row < tall.size(); ++row) {
            tall[row] = cgram[first + row] & CgramRowMask;
        }
        return tall;
    }
    const Glyph glyph = GlyphFor(code, rom, cgram);
    std::copy(glyph.begin(), glyph.end(), tall.begin());
    return tall;
}

Glyph GlyphFor(std::uint8_t code, CharacterRomVariant rom,
               std::span<const std::uint8_t, 64> cgram) {
    if (code < FirstRomCode) {
        return CgramGlyph(code, cgram);
    }
    return RomCellAt(code, rom).glyph;
}

} // namespace veldrin::module
