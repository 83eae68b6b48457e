#include "simulator/core/GlassPixels.h"

#include "sim/EmulatedModule.h"

#include <algorithm>

namespace veldrin::sim::glass {

namespace {

// The glass's geometry in pixels.
constexpr int BezelWidth = 12;   // dark frame around the glass
constexpr int GlassPadding = 10; // green margin around the cells
constexpr int DotSize = 4;
constexpr int DotPitch = 5;  // a dot and the gap beside it
constexpr int CellGapX = 5;  // between the cells of a row
constexpr int CellGapY = 10; // between the rows
constexpr int DotColumns = 5;
constexpr int DotRows = 8;

constexpr int CellWidth = DotColumns * DotPitch - (DotPitch - DotSize);
constexpr int CellHeight = DotRows * DotPitch - (DotPitch - DotSize);
constexpr int Inset = BezelWidth + GlassPadding;

// The cursor's underline is the eighth dot row; the blinking block lights all.
constexpr int CursorDotRow = 7;
constexpr std::uint8_t FullDotRow = 0x1F;

void Fill(Pixels& pixels, const Rect& rect, std::uint32_t colour) {
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const auto row = pixels.rgb.begin() + static_cast<std::ptrdiff_t>(y) * pixels.size.width;
        std::fill(row + rect.left, row + rect.left + rect.width, colour);
    }
}

} // namespace

Size GlassSize(const EmulatedModule& module) {
    const int columns = module.Options().columns;
    return {2 * Inset + columns * (CellWidth + CellGapX) - CellGapX,
            2 * Inset + module.Options().lines * (CellHeight + CellGapY) - CellGapY};
}

Rect DotRect(int row, int column, int dotRow, int dotColumn) {
    return {Inset + column * (CellWidth + CellGapX) + dotColumn * DotPitch,
            Inset + row * (CellHeight + CellGapY) + dotRow * DotPitch, DotSize, DotSize};
}

bool Blinking(const EmulatedModule& module) {
    return module.State().displayOn && module.State().blinkOn && module.Cursor().has_value();
}

Glyph CellGlyph(const EmulatedModule& module, int row, int column, std::uint8_t code,
                bool blinkBlockShown) {
    if (!module.State().displayOn) {
        return {};
    }
    Glyph glyph = module.GlyphAt(code);
    if (module.Cursor() == CursorCell{row, column}) {
        if (module.State().cursorOn) {
            glyph[CursorDotRow] = FullDotRow;
        }
        if (module.State().blinkOn && blinkBlockShown) {
            glyph.fill(FullDotRow);
        }
    }
    return glyph;
}

Pixels GlassPixels(const EmulatedModule& module, bool blinkBlockShown) {
    const Size size = GlassSize(module);
    Pixels pixels{size, std::vector<std::uint32_t>(
                            static_cast<std::size_t>(size.width) * size.height, Bezel)};
    Fill(pixels,
         {BezelWidth, BezelWidth, size.width - 2 * BezelWidth, size.height - 2 * BezelWidth},
         Glass);
    for (int row = 0; row < module.Options().lines; ++row) {
        const std::vector<std::uint8_t> codes = module.VisibleCodes(row);
        for (int column = 0; column < module.Options().columns; ++column) {
            const Glyph glyph = CellGlyph(module, row, column, codes.at(column), blinkBlockShown);
            for (int dotRow = 0; dotRow < DotRows; ++dotRow) {
                for (int dotColumn = 0; dotColumn < DotColumns; ++dotColumn) {
                    // Bit 4 is the leftmost dot of a glyph row.
                    const bool on = (glyph[dotRow] >> (DotColumns - 1 - dotColumn)) & 1;
                    Fill(pixels, DotRect(row, column, dotRow, dotColumn), on ? LitDot : UnlitDot);
                }
            }
        }
    }
    return pixels;
}

} // namespace veldrin::sim::glass
