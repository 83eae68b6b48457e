#pragma once

#include "driver/CharacterSet.h"

namespace veldrin {

// The system's default character set for non-Unicode text: the ANSI code
// page (CP_ACP), Windows-1252 on most Western systems, Windows-1251 on
// Cyrillic ones, a double-byte page such as 932 (Shift JIS) on East Asian
// ones. No best-fit mapping: a character the page cannot encode becomes the
// page's default character, '?', rather than a look-alike ('A' for 'Ā').
// A character that takes two bytes gives both in one 16-bit code, lead byte
// high (of a longer UTF-8 sequence, its first two); as lead bytes lie at 0x81
// and above, that code is outside 0..255 (and negative as a signed 16-bit
// number), which the driver reports as an overflow instead of sending part of
// a character.
class AnsiCodePageCharacterSet final : public CharacterSet {
public:
    [[nodiscard]] std::int16_t CodeOf(char32_t character) const override;
};

} // namespace veldrin
