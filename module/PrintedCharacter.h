#pragma once

#include "module/CharacterRom.h"

#include <cstdint>
#include <span>
#include <string>

namespace veldrin::module {

// Printed for a cell whose glyph no single Unicode character matches, and for
// the CGRAM's codes, whose patterns the program writes.
inline constexpr char32_t NoUnicodeCounterpart = U'\uFFFD';

// The Unicode character nearest to the glyph that the chosen ROM shows for a
// code: a space for a cell the ROM's table leaves empty, NoUnicodeCounterpart
// for codes 0x00-0x0F and for glyphs with no counterpart.
[[nodiscard]] char32_t PrintedCharacter(std::uint8_t code, CharacterRomVariant rom);

// The printed characters of a row of codes, as UTF-8.
[[nodiscard]] std::string PrintedText(std::span<const std::uint8_t> codes, CharacterRomVariant rom);
// The same appended to `text`, each code's UTF-8 made once for the ROM: the
// echo prints a row for every change a program's writes make.
void AppendPrintedText(std::string& text, std::span<const std::uint8_t> codes,
                       CharacterRomVariant rom);

} // namespace veldrin::module
