// The text box's limit as both windows apply it after an edit.
#include "panel/core/TextBoxLimit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace veldrin::testing {
namespace {

// One edit and its outcome. Both carets are positions in UTF-16 units, not characters: after four
// pairs the caret stands at 8.
struct LimitCase {
    const char* name;
    std::u16string text; // after the edit
    std::size_t caret;   // after the edit
    std::u16string kept;
    std::size_t keptCaret;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the struct's raw bytes.
    friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }
};

class TextBoxLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TextBoxLimit, KeepsAtMostTheLimitInWholeCharacters) {
    const LimitCase& c = GetParam();
    std::u16string text = c.text;
    std::size_t caret = c.caret;
    // Text and caret are changed in place, so the test works on copies of the constant parameter.
    const bool changed = panel::LimitTextBox(text, caret, 4);
    EXPECT_EQ(text, c.kept);
    EXPECT_EQ(caret, c.keptCaret);
    // The result reports a change of text exactly, so a caller can rely on false meaning that
    // nothing was taken out.
    EXPECT_EQ(changed, c.text != c.kept);
}

// Limit 4. U+1F600 is two UTF-16 units and one character.
const std::u16string Smile = u"\U0001F600";

// Excess leaves from just before the caret, where the edit put it. For aXYZWb with the caret at 5,
// two characters are too many, so Z and W go and the caret moves to 3. With the caret at 0 nothing
// lies before it, and the end is cut instead.
INSTANTIATE_TEST_SUITE_P(
    , TextBoxLimit,
    ::testing::Values(
        LimitCase{"AtTheLimitUntouched", u"abcd", 4, u"abcd", 4},
        LimitCase{"TypedFifthCharacterRefused", u"abcXd", 4, u"abcd", 3},
        LimitCase{"PasteKeepsItsFirstCharacters", u"aXYZWb", 5, u"aXYb", 3},
        LimitCase{"SurrogatePairsCountOnce", Smile + Smile + Smile + Smile, 8,
                  Smile + Smile + Smile + Smile, 8},
        LimitCase{"PairBeyondTheLimitGoesWhole", u"abcd" + Smile, 6, u"abcd", 4},
        LimitCase{"LineBreaksTakenOut", u"a\r\nb\u2028c", 6, u"abc", 3},
        LimitCase{"LineBreakAndExcessBeforeTheCaret", u"ab\ncXYd", 6, u"abcd", 3},
        LimitCase{"PairBeforeTheCaretGoesWhole", u"ab" + Smile + u"cd", 4, u"abcd", 2},
        LimitCase{"TextSetWithTheCaretAtTheStartLosesItsEnd", u"abcdef", 0, u"abcd", 0},
        LimitCase{"EmptyStaysEmpty", u"", 0, u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBoxLimitCount, CountsCharactersNotUnits) {
    // The last check splits its literal because the a would otherwise be read as a further hex
    // digit of the escape.
    EXPECT_EQ(panel::CharacterCount(u""), 0);
    EXPECT_EQ(panel::CharacterCount(u"Send this data."), 15);
    EXPECT_EQ(panel::CharacterCount(u"a" + Smile + u"b"), 3);
    // An unpaired surrogate is one character of its own.
    EXPECT_EQ(panel::CharacterCount(u"\xD83D"
                                    u"a"),
              2);
}

} // namespace
} // namespace veldrin::testing
