#include "platform/windows/WideText.h"

#include <windows.h>

namespace veldrin {
namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string Utf8Of(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int units = static_cast<int>(text.size());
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
        if (IsHighSurrogate(unit) && index + 1 < text.size() &&
            IsLowSurrogate(static_cast<char16_t>(text[index + 1]))) {
            const char32_t low = static_cast<char16_t>(text[++index]);
            codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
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
    if (IsHighSurrogate(character) || IsLowSurrogate(character) || character > 0x10FFFF) {
        character = ReplacementCharacter;
    }
    if (character < 0x10000) {
        return std::wstring(1, static_cast<wchar_t>(character));
    }
    const char32_t offset = character - 0x10000;
    return {static_cast<wchar_t>(0xD800 + (offset >> 10)),
            static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
}

} // namespace veldrin
