/*
 * Holds CodeOf against a table of the code page's edges: ASCII with its controls, three of the
 * characters that sit in 0x80-0x9F, Latin-1 from 0xA0 up, and characters without a code, which
 * come back as 0x3F, the question mark.
 */
#include "driver/Windows1252CharacterSet.h"

#include <gtest/gtest.h>

namespace veldrin::testing {
namespace {

TEST(Windows1252CharacterSet, EncodesWhatItHoldsAndQuestionMarksTheRest) {
    struct Case {
        char32_t character;
        std::int16_t code;
    };
    // U+0080 gives 0x3F although 0x80 is a code, because that byte belongs to the euro sign.
    const Case cases[] = {
        {U'\0', 0x00},
        {U'\x1f', 0x1F},
        {U'A', 0x41},
        {U'~', 0x7E},
        {U'\x7f', 0x7F},
        {U'\u20AC', 0x80},
        {U'\u201A', 0x82},
        {U'\u0178', 0x9F},
        {U'\u00A0', 0xA0},
        {U'\u00E9', 0xE9},
        {U'\u00FF', 0xFF}, // Latin-1 above 0xA0 keeps its
                           // code point
        {U'\u0080', 0x3F},
        {U'\u0081', 0x3F},
        {U'\u009D', 0x3F}, // C1 controls have no code here
        {U'\u0100', 0x3F},
        {U'\u4E2D', 0x3F},
        {U'\U0001F600', 0x3F},
    };
    const Windows1252CharacterSet characterSet;
    for (const Case& c : cases) {
        EXPECT_EQ(characterSet.CodeOf(c.character), c.code)
            << "U+" << std::hex << static_cast<unsigned>(c.character);
    }
}

} // namespace
} // namespace veldrin::testing
