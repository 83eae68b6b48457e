/*
 * Converts between UTF-8, UTF-16 and code points, keeping no state. The UTF-8 conversions leave
 * the decoding to Windows and call it twice, first to measure and then to fill a string of that
 * size. The code point conversions go unit by unit, and the overload for a whole text calls the
 * one for a single character, so both replace the same values.
 */
#include "platform/windows/WideText.h"

#include "driver/Utf16.h"

#include <windows.h>

namespace veldrin {
namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

} // namespace

std::string Utf8Of(std::wstring_view text) {
    // Windows rejects an input length of zero, so empty text never reaches it.
    if (text.empty()) {
        return {};
    }
    const int units = static_cast<int>(text.size());
    // With an explicit input length the count includes no terminating null, so it is exactly the
    // size of the string.
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::wstring Utf16Of(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int bytes = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, utf16.data(), units);
    return utf16;
}

std::u32string CodePointsOf(std::wstring_view text) {
    std::u32string codePoints;
    codePoints.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char32_t unit = static_cast<char16_t>(text[index]);
        if (utf16::IsPairAt(text, index)) {
            // Advancing the index here makes the loop skip the low half: the units D83D DE00 give
            // the one element 1F600.
            codePoints.push_back(utf16::JoinSurrogates(unit, static_cast<char16_t>(text[++index])));
        } else {
            codePoints.push_back(unit);
        }
    }
    return codePoints;
}

std::wstring Utf16Of(std::u32string_view text) {
    std::wstring utf16;
    utf16.reserve(text.size());
    for (const char32_t character : text) {
        utf16 += Utf16Of(character);
    }
    return utf16;
}

std::wstring Utf16Of(char32_t character) {
    if (utf16::IsSurrogate(character) || character > 0x10FFFF) {
        character = ReplacementCharacter;
    }
    if (character < 0x10000) {
        return std::wstring(1, static_cast<wchar_t>(character));
    }
    return {static_cast<wchar_t>(utf16::HighSurrogateOf(character)),
            static_cast<wchar_t>(utf16::LowSurrogateOf(character))};
}

} // namespace veldrin
