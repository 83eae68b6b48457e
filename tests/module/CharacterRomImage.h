#pragma once

#include "module/CharacterRom.h"

#include <QImage>
#include <QString>

namespace veldrin::module::testing {

// Every code of a ROM in one picture, laid out as the datasheet's tables are:
// a column for each value of the upper four bits, a row for each value of the
// lower four, each cell the 5x8 dots of the code's glyph (CGRAM codes dark),
// one pixel a dot, one dark pixel between cells. Lit dots are black.
[[nodiscard]] QImage CharacterRomImage(CharacterRomVariant rom);

// The committed picture's file name for a ROM, e.g. "character-rom-A02.png".
[[nodiscard]] QString CharacterRomImageName(CharacterRomVariant rom);

} // namespace veldrin::module::testing
