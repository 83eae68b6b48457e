#pragma once

#include "panel/core/Rect.h"

#include "module/CharacterRom.h"

#include <cstdint>
#include <vector>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The module's glass as a person sees it, free of any toolkit: one, two or
// four rows of dot cells (5x8, or 5x11 on a one-line module for the 5x10 font
// and its cursor) with gaps between the dots and wider gaps between the
// cells, dark dots lit on a green panel in a dark bezel. Each cell shows the
// glyph of its character code from the character ROM or the CGRAM; the
// cursor adds the underline on the row below the glyph, and blink alternates
// the cell with a fully lit block (see CursorBlink). With the display off
// (each half of a 40x4 module by its own controller) no dot is lit; but a
// module not yet initialised shows its line one as dark blocks, as real glass
// does at power-on with the contrast set. Both module windows draw these
// pixels as they are.
namespace glass {

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t Bezel = 0x2a2d2a;
inline constexpr std::uint32_t Glass = 0x9cc03a;
inline constexpr std::uint32_t UnlitDot = 0x8eb233;
inline constexpr std::uint32_t LitDot = 0x223012;

struct Size {
    int width = 0;
    int height = 0;
};

// The glass's size in pixels for the module's columns and lines.
[[nodiscard]] Size GlassSize(const module::EmulatedModule& module);

// Where one dot is drawn: cell (row, column), dot row 0-7 (0-10 on a glass of
// dotRows 11, see EmulatedModule::DotRows) from the top, dot column 0-4 from
// the left.
[[nodiscard]] Rect DotRect(int row, int column, int dotRow, int dotColumn, int dotRows = 8);

// The dots one cell shows, with the cursor's underline and, in the blink's
// block phase, the lit block.
[[nodiscard]] module::TallGlyph CellGlyph(const module::EmulatedModule& module, int row, int column,
                                          std::uint8_t code, bool blinkBlockShown);

// The whole glass, row by row from the top left, each pixel 0xRRGGBB.
struct Pixels {
    Size size;
    std::vector<std::uint32_t> rgb;
};
[[nodiscard]] Pixels GlassPixels(const module::EmulatedModule& module, bool blinkBlockShown);

// The same pixels, kept from one drawing to the next: only the cells whose
// dots changed are drawn again, so a window that draws every frame while a
// program writes costs what the changed cells do.
class GlassPainter {
public:
    [[nodiscard]] const Pixels& Paint(const module::EmulatedModule& module, bool blinkBlockShown);
    // The pixels the last Paint drew again: around the cells whose dots
    // changed (the whole glass on the first), empty when none did.
    [[nodiscard]] const Rect& Redrawn() const { return redrawn_; }
    // The pixels as the last Paint left them.
    [[nodiscard]] const Pixels& Drawn() const { return pixels_; }

private:
    Pixels pixels_;
    Rect redrawn_;
    int dotRows_ = 0;
    std::vector<module::TallGlyph> drawn_; // each cell's dots as last drawn
};

} // namespace glass
} // namespace veldrin::sim
