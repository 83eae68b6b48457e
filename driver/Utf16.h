#pragma once

#include <cstddef>

namespace veldrin::utf16 {

// UTF-16's surrogates: a character above U+FFFF is a high unit (D800-DBFF)
// followed by a low one (DC00-DFFF); either alone is no character.
constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool IsSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Whether the units at `index` and `index + 1` of `text` are a pair.
template <typename Text> constexpr bool IsPairAt(const Text& text, std::size_t index) {
    return index + 1 < text.size() && IsHighSurrogate(static_cast<char16_t>(text[index])) &&
           IsLowSurrogate(static_cast<char16_t>(text[index + 1]));
}

// The character a high and a low unit stand for.
constexpr char32_t JoinSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The high and the low unit of a character above U+FFFF.
constexpr char16_t HighSurrogateOf(char32_t character) {
    return static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
}

constexpr char16_t LowSurrogateOf(char32_t character) {
    return static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
}

} // namespace veldrin::utf16
