#include "module/PrintedCharacter.h"

#include "module/RomTable.h"

#include "driver/Utf8.h"

#include <array>
#include <cstddef>

namespace veldrin::module {

namespace {

// Each code's character, made once from the ROM's cells: the echo prints
// the text of every state a program's writes leave, a line a character.
using Characters = std::array<char32_t, 256>;

Characters CharactersOf(CharacterRomVariant rom) {
    Characters characters{};
    for (std::size_t code = 0; code < characters.size(); ++code) {
        characters[code] = code < FirstRomCode
                               ? NoUnicodeCounterpart
                               : RomCellAt(static_cast<std::uint8_t>(code), rom).character;
    }
    return characters;
}

const Characters& CharactersFor(CharacterRomVariant rom) {
    static const Characters a00 = CharactersOf(CharacterRomVariant::A00);
    static const Characters a02 = CharactersOf(CharacterRomVariant::A02);
    return rom == CharacterRomVariant::A00 ? a00 : a02;
}

} // namespace

char32_t PrintedCharacter(std::uint8_t code, CharacterRomVariant rom) {
    return CharactersFor(rom)[code];
}

std::string PrintedText(std::span<const std::uint8_t> codes, CharacterRomVariant rom) {
    std::string text;
    text.reserve(codes.size());
    for (const std::uint8_t code : codes) {
        AppendUtf8(text, PrintedCharacter(code, rom));
    }
    return text;
}

} // namespace veldrin::module
