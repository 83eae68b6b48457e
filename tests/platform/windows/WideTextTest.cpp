/*
 * Checks the conversions between UTF-16, code points and UTF-8 against literal strings for both
 * sides. The directions differ on half a surrogate pair: CodePointsOf passes it through as it
 * stands, while Utf16Of puts U+FFFD in its place, as it does for a value past 0x10FFFF.
 */
#include "platform/windows/WideText.h"

#include <gtest/gtest.h>

namespace veldrin {
namespace {

TEST(WideText, CodePointsJoinSurrogatePairsAndKeepUnpairedOnes) {
    struct Case {
        std::wstring utf16;
        std::u32string codePoints;
    };
    const Case cases[] = {
        {L"", U""},
        {L"A\u00e9\u20ac", U"A\u00e9\u20ac"},
        {L"\xD83D\xDE00", U"\U0001F600"},
        {L"a\xD83D\xDE00z", U"a\U0001F600z"},
        {L"\xDBFF\xDFFF", U"\U0010FFFF"},
        {L"\xD83D", U"\xD83D"},
        {L"\xDE00\xD83D", U"\xDE00\xD83D"},
        {L"\xD83Dx", U"\xD83Dx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePointsOf(c.utf16), c.codePoints);
    }
}

TEST(WideText, OneCharacterInUtf16) {
    EXPECT_EQ(Utf16Of(U'A'), L"A");
    EXPECT_EQ(Utf16Of(U'\uFFFF'), L"\uFFFF");
    // Less 0x10000, this code point leaves 0, so both halves sit at the bottom of their ranges;
    // 0x10FFFF leaves 0xFFFFF, ten set bits for each half.
    EXPECT_EQ(Utf16Of(U'\U00010000'), (std::wstring{L'\xD800', L'\xDC00'}));
    EXPECT_EQ(Utf16Of(U'\U0010FFFF'), (std::wstring{L'\xDBFF', L'\xDFFF'}));
    EXPECT_EQ(Utf16Of(U'\xD800'), L"\uFFFD");
    EXPECT_EQ(Utf16Of(static_cast<char32_t>(0x110000)), L"\uFFFD");
    EXPECT_EQ(Utf16Of(std::u32string_view(U"a\U0001F600\xD800")), L"a\xD83D\xDE00\uFFFD");
}

TEST(WideText, Utf8BothWays) {
    const std::string utf8 = "Modul \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::wstring utf16 = L"Modul \u00e9 \u20ac \xD83D\xDE00";
    EXPECT_EQ(Utf8Of(utf16), utf8);
    EXPECT_EQ(Utf16Of(utf8), utf16);
    EXPECT_EQ(Utf8Of(L""), "");
    EXPECT_EQ(Utf16Of(std::string()), L"");
}

} // namespace
} // namespace veldrin
