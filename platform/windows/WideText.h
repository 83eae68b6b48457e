#pragma once

#include <string>
#include <string_view>

namespace veldrin {

// Conversions between Windows' UTF-16 text and the program's own: UTF-8 in
// error messages, one char32_t per character in the driver's texts.

// UTF-8; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string Utf8Of(std::wstring_view text);
// UTF-16 of UTF-8 text; an invalid sequence becomes U+FFFD.
[[nodiscard]] std::wstring Utf16Of(std::string_view text);
// One element per character: a surrogate pair is joined into one code point,
// an unpaired surrogate stays as it is.
[[nodiscard]] std::u32string CodePointsOf(std::wstring_view text);
// UTF-16 of the driver's text; a code point that UTF-16 cannot hold becomes
// U+FFFD.
[[nodiscard]] std::wstring Utf16Of(std::u32string_view text);
// One or two UTF-16 units; a code point that UTF-16 cannot hold (a surrogate
// or one above U+10FFFF) becomes U+FFFD.
[[nodiscard]] std::wstring Utf16Of(char32_t character);

} // namespace veldrin
