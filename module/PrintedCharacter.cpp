/*
 * Turns a module's character codes into Unicode characters and UTF-8 text. Two layers of lookup
 * tables do the work: the first holds each code's character from the ROM's cells, the second the
 * same characters encoded as UTF-8. A row of codes is printed by copying from the second layer,
 * while a single character is looked up in the first. Each layer is built for both ROMs on its
 * first use and is only read after that.
 */
#include "module/PrintedCharacter.h"

#include "module/RomTable.h"

#include "driver/Utf8.h"

#include <algorithm>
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
        // RomCellAt takes codes from FirstRomCode up, so the CGRAM's codes must not reach it.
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

// Each code's character in UTF-8, at most four bytes.
struct Utf8Character {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
};
using Utf8Characters = std::array<Utf8Character, 256>;

Utf8Characters Utf8CharactersOf(CharacterRomVariant rom) {
    Utf8Characters characters{};
    for (std::size_t code = 0; code < characters.size(); ++code) {
        std::string text;
        AppendUtf8(text, CharactersFor(rom)[code]);
        // The copy has no bound of its own; it fits because one code point takes at most four
        // UTF-8 bytes.
        std::copy(text.begin(), text.end(), characters[code].bytes.begin());
        characters[code].size = static_cast<std::uint8_t>(text.size());
    }
    return characters;
}

const Utf8Characters& Utf8CharactersFor(CharacterRomVariant rom) {
    static const Utf8Characters a00 = Utf8CharactersOf(CharacterRomVariant::A00);
    static const Utf8Characters a02 = Utf8CharactersOf(CharacterRomVariant::A02);
    return rom == CharacterRomVariant::A00 ? a00 : a02;
}

} // namespace

char32_t PrintedCharacter(std::uint8_t code, CharacterRomVariant rom) {
    return CharactersFor(rom)[code];
}

std::string PrintedText(std::span<const std::uint8_t> codes, CharacterRomVariant rom) {
    std::string text;
    AppendPrintedText(text, codes, rom);
    return text;
}

void AppendPrintedText(std::string& text, std::span<const std::uint8_t> codes,
                       CharacterRomVariant rom) {
    const Utf8Characters& characters = Utf8CharactersFor(rom);
    // Room for the longest characters first, then cut to what was written.
    const std::size_t start = text.size();
    text.resize(start + codes.size() * Utf8Character{}.bytes.size());
    char* at = text.data() + start;
    for (const std::uint8_t code : codes) {
        const Utf8Character& character = characters[code];
        // Four bytes are copied whatever the size, and the next character overwrites the unused
        // tail: 'A' advances one byte, U+FFFD three. The room of four bytes a code keeps even the
        // last copy inside the string.
        std::copy(character.bytes.begin(), character.bytes.end(), at);
        at += character.size;
    }
    text.resize(static_cast<std::size_t>(at - text.data()));
}

} // namespace veldrin::module
