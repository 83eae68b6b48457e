#include "simulator/core/GlassPixels.h"

#include "simulator/core/CursorBlink.h"

#include "module/EmulatedModule.h"

#include <algorithm>
#include <array>
#include <optional>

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

constexpr int CellWidth = DotColumns * DotPitch - (DotPitch - DotSize);
constexpr int CellHeight(int dotRows) {
    return dotRows * DotPitch - (DotPitch - DotSize);
}
constexpr int Inset = BezelWidth + GlassPadding;

// The cursor's underline is the row below the glyph (the eighth dot row, or
// the eleventh in the 5x10 font); the blinking block lights all.
constexpr int CursorDotRow = 7;
constexpr int LargeFontCursorDotRow = 10;
constexpr std::uint8_t FullDotRow = 0x1F;
// The dark block of a module not yet initialised covers the 5x8 cell whole.
constexpr int PowerOnBlockRows = 8;

void Fill(Pixels& pixels, const Rect& rect, std::uint32_t colour) {
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const auto row = pixels.rgb.begin() + static_cast<std::ptrdiff_t>(y) * pixels.size.width;
        std::fill(row + rect.left, row + rect.left + rect.width, colour);
    }
}

// One dot row of a cell from its glyph row, bit 4 the leftmost dot: the
// pixel row of its dots and the glass between them, made once and put on
// each of the dots' pixel rows. `first` is the leftmost dot's rectangle.
void DrawDotRow(Pixels& pixels, const Rect& first, std::uint8_t glyphRow) {
    std::array<std::uint32_t, CellWidth> line{};
    line.fill(Glass);
    for (int dotColumn = 0; dotColumn < DotColumns; ++dotColumn) {
        const bool on = (glyphRow >> (DotColumns - 1 - dotColumn)) & 1;
        const auto dot = line.begin() + static_cast<std::ptrdiff_t>(dotColumn) * DotPitch;
        std::fill(dot, dot + DotSize, on ? LitDot : UnlitDot);
    }
    for (int y = first.top; y < first.top + first.height; ++y) {
        std::copy(line.begin(), line.end(),
                  pixels.rgb.begin() + static_cast<std::ptrdiff_t>(y) * pixels.size.width +
                      first.left);
    }
}

} // namespace

Size GlassSize(const module::EmulatedModule& module) {
    const int columns = module.Options().columns;
    return {2 * Inset + columns * (CellWidth + CellGapX) - CellGapX,
            2 * Inset + module.Options().lines * (CellHeight(module.DotRows()) + CellGapY) -
                CellGapY};
}

Rect DotRect(int row, int column, int dotRow, int dotColumn, int dotRows) {
    return {Inset + column * (CellWidth + CellGapX) + dotColumn * DotPitch,
            Inset + row * (CellHeight(dotRows) + CellGapY) + dotRow * DotPitch, DotSize, DotSize};
}

namespace {

// CellGlyph with the cell the address counter points at, which the whole
// glass's painting finds once.
module::TallGlyph CellGlyphBeside(const module::EmulatedModule& module, int row, int column,
                                  std::uint8_t code, bool blinkBlockShown,
                                  const std::optional<module::CursorCell>& cursor) {
    if (module.ShowsPowerOnBlock(row, column)) {
        module::TallGlyph block{};
        std::fill(block.begin(), block.begin() + PowerOnBlockRows, FullDotRow);
        return block;
    }
    const module::ControllerState& state = module.StateOfRow(row);
    if (!state.displayOn) {
        return {};
    }
    module::TallGlyph glyph = module.GlyphAt(row, code);
    if (cursor == module::CursorCell{row, column}) {
        const int cursorRow = module.LargeFontShown(row) ? LargeFontCursorDotRow : CursorDotRow;
        if (state.cursorOn) {
            glyph[cursorRow] = FullDotRow;
        }
        if (blinkBlockShown && CellBlinks(module, row, column)) {
            std::fill(glyph.begin(), glyph.begin() + cursorRow + 1, FullDotRow);
        }
    }
    return glyph;
}

} // namespace

module::TallGlyph CellGlyph(const module::EmulatedModule& module, int row, int column,
                            std::uint8_t code, bool blinkBlockShown) {
    return CellGlyphBeside(module, row, column, code, blinkBlockShown, module.Cursor());
}

Pixels GlassPixels(const module::EmulatedModule& module, bool blinkBlockShown) {
    GlassPainter painter;
    return painter.Paint(module, blinkBlockShown);
}

const Pixels& GlassPainter::Paint(const module::EmulatedModule& module, bool blinkBlockShown) {
    const Size size = GlassSize(module);
    const int lines = module.Options().lines;
    const int columns = module.Options().columns;
    const int dotRows = module.DotRows();
    const auto cells = static_cast<std::size_t>(lines) * static_cast<std::size_t>(columns);
    const bool whole = size.width != pixels_.size.width || size.height != pixels_.size.height ||
                       dotRows != dotRows_ || drawn_.size() != cells;
    if (whole) {
        pixels_ = {size, std::vector<std::uint32_t>(
                             static_cast<std::size_t>(size.width) * size.height, Bezel)};
        Fill(pixels_,
             {BezelWidth, BezelWidth, size.width - 2 * BezelWidth, size.height - 2 * BezelWidth},
             Glass);
        dotRows_ = dotRows;
        drawn_.assign(cells, module::TallGlyph{});
    }
    redrawn_ = whole ? Rect{0, 0, size.width, size.height} : Rect{};
    int firstRow = lines;
    int lastRow = -1;
    int firstColumn = columns;
    int lastColumn = -1;
    const std::optional<module::CursorCell> cursor = module.Cursor();
    std::vector<std::uint8_t> codes(static_cast<std::size_t>(columns));
    for (int row = 0; row < lines; ++row) {
        module.CopyVisibleCodes(row, codes.data());
        for (int column = 0; column < columns; ++column) {
            const module::TallGlyph glyph =
                CellGlyphBeside(module, row, column, codes[static_cast<std::size_t>(column)],
                                blinkBlockShown, cursor);
            module::TallGlyph& drawn =
                drawn_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                       static_cast<std::size_t>(column)];
            if (!whole && glyph == drawn) {
                continue;
            }
            drawn = glyph;
            firstRow = std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
            for (int dotRow = 0; dotRow < dotRows; ++dotRow) {
                DrawDotRow(pixels_, DotRect(row, column, dotRow, 0, dotRows), glyph[dotRow]);
            }
        }
    }
    if (!whole && lastRow >= 0) {
        const Rect first = DotRect(firstRow, firstColumn, 0, 0, dotRows);
        const Rect last = DotRect(lastRow, lastColumn, dotRows - 1, DotColumns - 1, dotRows);
        redrawn_ = {first.left, first.top, last.left + last.width - first.left,
                    last.top + last.height - first.top};
    }
    return pixels_;
}

} // namespace veldrin::sim::glass
