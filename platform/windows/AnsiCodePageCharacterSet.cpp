#include "platform/windows/AnsiCodePageCharacterSet.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace veldrin {

std::int16_t AnsiCodePageCharacterSet::CodeOf(char32_t character) const {
    const std::wstring utf16 = Utf16Of(character);
    const bool utf8Page = ::GetACP() == CP_UTF8;
    // Windows refuses the best-fit flag and the default-character report for
    // UTF-8, the ANSI code page of systems set to "Use Unicode UTF-8 for
    // worldwide language support"; UTF-8 encodes every character anyway.
    const DWORD flags = utf8Page ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    char bytes[4] = {};
    const int length =
        ::WideCharToMultiByte(CP_ACP, flags, utf16.data(), static_cast<int>(utf16.size()), bytes,
                              sizeof bytes, nullptr, utf8Page ? nullptr : &usedDefault);
    const auto byte = [&bytes](int index) { return static_cast<unsigned char>(bytes[index]); };
    // A character outside the page (a surrogate pair in a single-byte page,
    // say) can come out as one default character per UTF-16 unit: it is one
    // character still, and one '?'.
    if (usedDefault != FALSE || length == 1) {
        return static_cast<std::int16_t>(byte(0));
    }
    if (length >= 2) {
        return static_cast<std::int16_t>((byte(0) << 8) | byte(1));
    }
    // The conversion itself failed: nothing to send for this character but
    // the default.
    return '?';
}

} // namespace veldrin
