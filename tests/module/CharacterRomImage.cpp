/*
 * Lays the 256 codes of a character ROM out as one monochrome picture and gives the file name that
 * goes with the ROM. GlyphFor supplies the dots, with an all-zero pattern memory for CGRAM. The
 * picture is filled dark before the dots are set, so the gaps between cells need no drawing.
 */
#include "tests/module/CharacterRomImage.h"

#include <array>
#include <cstdint>

namespace veldrin::module::testing {

namespace {

constexpr int DotColumns = 5;
constexpr int DotRows = 8;
constexpr int Cells = 16; // per side: the upper and the lower four bits
constexpr int Gap = 1;
constexpr int Lit = 0;
constexpr int Dark = 1;

} // namespace

QImage CharacterRomImage(CharacterRomVariant rom) {
    constexpr std::array<std::uint8_t, 64> NoPatterns{};
    // Sixteen cells of 6 by 9 pixels, less the gap after the last one: 95 by 143.
    QImage image(Cells * (DotColumns + Gap) - Gap, Cells * (DotRows + Gap) - Gap,
                 QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(Dark);
    for (int code = 0; code < Cells * Cells; ++code) {
        const Glyph glyph = GlyphFor(static_cast<std::uint8_t>(code), rom, NoPatterns);
        // Code 0x41 falls in column 4, row 1, so its top left dot is pixel 24, 9.
        const int left = (code / Cells) * (DotColumns + Gap);
        const int top = (code % Cells) * (DotRows + Gap);
        for (int row = 0; row < DotRows; ++row) {
            for (int column = 0; column < DotColumns; ++column) {
                // Bit 4 is the leftmost dot of a glyph row.
                const bool on =
                    ((glyph[static_cast<std::size_t>(row)] >> (DotColumns - 1 - column)) & 1) != 0;
                image.setPixel(left + column, top + row, on ? Lit : Dark);
            }
        }
    }
    return image;
}

QString CharacterRomImageName(CharacterRomVariant rom) {
    return rom == CharacterRomVariant::A00 ? QStringLiteral("character-rom-A00.png")
                                           : QStringLiteral("character-rom-A02.png");
}

} // namespace veldrin::module::testing
