#include "module/PrintedCharacter.h"

#include "module/RomTable.h"

#include "driver/Utf8.h"

namespace veldrin::module {

char32_t PrintedCharacter(std::uint8_t code, CharacterRomVariant rom) {
    if (code < FirstRomCode) {
        return NoUnicodeCounterpart;
    }
    return RomCellAt(code, rom).character;
}

std::string PrintedText(std::span<const std::uint8_t> codes, CharacterRomVariant rom) {
    std::string text;
    for (const std::uint8_t code : codes) {
        AppendUtf8(text, PrintedCharacter(code, rom));
    }
    return text;
}

} // namespace veldrin::module
