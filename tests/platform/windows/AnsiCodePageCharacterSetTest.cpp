// The ANSI code page as the driver's character set. Each suite needs the code
// page it is named for, which Wine takes from the locale it is started under:
// LANG=en_US.UTF-8 gives 1252, LANG=ja_JP.UTF-8 gives 932 (see
// tests/platform/windows/CMakeLists.txt).
#include "tests/support/DriverFixture.h"

#include "driver/DriverErrors.h"
#include "driver/Windows1252CharacterSet.h"
#include "platform/windows/AnsiCodePageCharacterSet.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace veldrin::testing {
namespace {

struct CodeCase {
    char32_t character;
    std::int16_t code;
};

void ExpectCodes(const std::vector<CodeCase>& cases) {
    const AnsiCodePageCharacterSet characterSet;
    for (const CodeCase& c : cases) {
        EXPECT_EQ(characterSet.CodeOf(c.character), c.code)
            << "U+" << std::hex << static_cast<unsigned>(c.character);
    }
}

template <UINT CodePage> class OnCodePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::GetACP(), CodePage)
            << "this suite needs the ANSI code page " << CodePage
            << "; under Wine, start it with LANG set to a locale that has it";
    }
};

using AnsiCodePage1252 = OnCodePage<1252>;
using AnsiCodePage932 = OnCodePage<932>;

// Without best-fit mapping the ANSI code page encodes exactly what
// Windows-1252 holds. The five bytes that Windows-1252 leaves undefined are
// the exception: Windows maps them to the C1 controls of the same number.
TEST_F(AnsiCodePage1252, AgreesWithWindows1252OnEveryCharacter) {
    const AnsiCodePageCharacterSet ansi;
    const Windows1252CharacterSet windows1252;
    for (char32_t character = 0; character <= 0x10FFFF;
         character += character < 0x10000 ? 1 : 0x1001) {
        if (character >= 0xD800 && character <= 0xDFFF) {
            continue;
        }
        const bool undefinedInWindows1252 = character == 0x81 || character == 0x8D ||
                                            character == 0x8F || character == 0x90 ||
                                            character == 0x9D;
        const std::int16_t expected = undefinedInWindows1252 ? static_cast<std::int16_t>(character)
                                                             : windows1252.CodeOf(character);
        ASSERT_EQ(ansi.CodeOf(character), expected)
            << "U+" << std::hex << static_cast<unsigned>(character);
    }
}

TEST_F(AnsiCodePage1252, LookAlikesAndCharactersBeyondUtf16sFirstPlaneAreQuestionMarks) {
    ExpectCodes({
        {U'\u0100', '?'},     // best fit would give 'A'
        {U'\u2260', '?'},     // best fit would give '='
        {U'\U0001F600', '?'}, // one character, one '?', not one per UTF-16 unit
        {U'\xD800', '?'},     // an unpaired surrogate is no character
    });
}

TEST_F(AnsiCodePage1252, DriverSendsTheCodePagesBytes) {
    DriverFixture fixture{std::make_unique<AnsiCodePageCharacterSet>()};
    fixture.driver.PendingText = U"\u00e9\u20ac\u0100";
    Transcript expected = fixture.Expect();
    fixture.driver.WriteText();
    expected.Character(0xE9).Character(0x80).Character('?');
    ExpectWritten(fixture, expected);
}

TEST_F(AnsiCodePage932, SingleByteCharactersKeepTheirCodes) {
    ExpectCodes({
        {U'A', 0x41},
        {U'\\', 0x5C},
        {U'~', 0x7E},
        {U'\uFF71', 0xB1}, // half-width katakana A: one byte in Shift JIS
        {U'\uFF9F', 0xDF},
    });
}

// Shift JIS has no é or ¥; best fit would send 'e' and the backslash.
TEST_F(AnsiCodePage932, CharactersOutsideThePageAreQuestionMarks) {
    ExpectCodes({
        {U'\u00e9', '?'},
        {U'\u00a5', '?'},
        {U'\u20AC', '?'},
        {U'\U0001F600', '?'},
    });
}

// Lead byte high, trail byte low, as a signed 16-bit number: outside 0..255.
TEST_F(AnsiCodePage932, DoubleByteCharactersJoinTheirBytesInOneCode) {
    ExpectCodes({
        {U'\u4E2D', static_cast<std::int16_t>(0x9286)},
        {U'\u0416', static_cast<std::int16_t>(0x8447)},
        {U'\u3042', static_cast<std::int16_t>(0x82A0)},
    });
}

TEST_F(AnsiCodePage932, DriverStopsAtTheFirstDoubleByteCharacter) {
    DriverFixture fixture{std::make_unique<AnsiCodePageCharacterSet>()};
    fixture.driver.PendingText = U"A\uFF71\u4E2DZ";
    Transcript expected = fixture.Expect();
    try {
        fixture.driver.WriteText();
        FAIL() << "no overflow";
    } catch (const OverflowError& error) {
        // The message says which character, where, and why it cannot go.
        const std::string what = error.what();
        EXPECT_NE(what.find("character 3 of the text, '\u4E2D' (U+4E2D), has the code -28026"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("the module has no such character"), std::string::npos) << what;
    }
    expected.Character('A').Character(0xB1);
    EXPECT_EQ(fixture.port.Writes(), expected.Writes());
    EXPECT_EQ(fixture.driver.CurrentCharacter, U"\u4E2D");
    EXPECT_EQ(fixture.driver.CharacterCode, static_cast<std::int16_t>(0x9286));
}

} // namespace
} // namespace veldrin::testing
