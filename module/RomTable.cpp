/*
 * Finds the glyph and character of a ROM code by sending it to the lookup of the chosen ROM
 * variant. Both variants share one ASCII table and differ in the codes around it and in a few
 * single cells.
 */
#include "module/RomTable.h"

#include "module/A00Glyphs.h"
#include "module/A02Glyphs.h"

namespace veldrin::module {

namespace {

using glyphs::RomCell;

constexpr std::uint8_t LastAscii = 0x7E;

RomCell AsciiCell(std::uint8_t code) {
    return {code, glyphs::Ascii[code - glyphs::FirstAscii]};
}

RomCell A00Cell(std::uint8_t code) {
    // The single cells come first, so that one whose code lies inside a range below is not taken
    // from that range's table.
    switch (code) {
    case glyphs::A00YenCode:
        return glyphs::A00Yen;
    case glyphs::A00RightArrowCode:
        return glyphs::A00RightArrow;
    case glyphs::A00LeftArrowCode:
        return glyphs::A00LeftArrow;
    default:
        break;
    }
    if (code >= glyphs::A00FirstUpper) {
        return glyphs::A00Upper[code - glyphs::A00FirstUpper];
    }
    if (code >= glyphs::FirstAscii && code <= LastAscii) {
        return AsciiCell(code);
    }
    return glyphs::BlankCell; // 0x10-0x1F and 0x80-0x9F
}

RomCell A02Cell(std::uint8_t code) {
    // The code must be at least A02FirstSymbol, or the index falls before the table.
    if (code < glyphs::FirstAscii) {
        return glyphs::A02Symbols[code - glyphs::A02FirstSymbol];
    }
    if (code <= LastAscii) {
        return AsciiCell(code);
    }
    if (code == glyphs::A02HouseCode) {
        return glyphs::A02House;
    }
    return glyphs::A02Upper[code - glyphs::A02FirstUpper];
}

} // namespace

RomCell RomCellAt(std::uint8_t code, CharacterRomVariant rom) {
    return rom == CharacterRomVariant::A00 ? A00Cell(code) : A02Cell(code);
}

} // namespace veldrin::module
