/*
 * Runs the driver's WriteText against a recording port and compares the writes with a Transcript
 * of those expected. A test sets PendingText, calls Expect() right before the call under test, and
 * adds to the transcript the text that should have gone out. The driver's TextLength,
 * CurrentCharacter and CharacterCode then show how far the call came, also after an OverflowError.
 */
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrin::testing {
namespace {

// Stands for a double-byte default character set: CJK characters have codes
// that combine two bytes, everything else is its code point.
class DoubleByteCharacterSet : public CharacterSet {
public:
    std::int16_t CodeOf(char32_t character) const override {
        // A two-byte code with a high first byte is negative in 16 signed bits: -30000 is the bit
        // pattern 0x8AD0. It lies outside a byte from below, where 300 in the last test lies
        // above.
        return character >= 0x4E00 ? static_cast<std::int16_t>(-30'000)
                                   : static_cast<std::int16_t>(character);
    }
};

class WriteText : public ::testing::Test {
protected:
    DriverFixture fixture{std::make_unique<DoubleByteCharacterSet>()};
};

TEST_F(WriteText, SendsEveryCharacterInOrderWithNoLineHandling) {
    // The two control characters at the end must go out as data like the letters.
    const std::u32string text = U"0123456789abcdefghijklmnopqrstuvwxyz\x01\x1f";
    fixture.driver.PendingText = text;
    Transcript expected = fixture.Expect();
    fixture.driver.WriteText();
    expected.Text(text);
    EXPECT_EQ(fixture.port.Writes(), expected.Writes());
    EXPECT_EQ(fixture.driver.TextLength, static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(fixture.driver.CurrentCharacter, U"\x1f");
    EXPECT_EQ(fixture.driver.CharacterCode, 0x1F);
    EXPECT_EQ(fixture.driver.PendingText, text);
}

TEST_F(WriteText, EmptyTextWritesNothingAndKeepsTheLastCharacter) {
    fixture.driver.PendingText = U"AB";
    fixture.driver.WriteText();
    fixture.driver.PendingText.clear();
    // Has to follow the first WriteText: the record must hold nothing of "AB" when Writes() is
    // checked for being empty below.
    Transcript expected = fixture.Expect();
    fixture.driver.WriteText();
    EXPECT_TRUE(fixture.port.Writes().empty());
    // Nothing was added to the transcript, so its end is its start: the empty call may not spend
    // time on a wait either.
    EXPECT_EQ(fixture.counter.Now(), expected.EndTick());
    EXPECT_EQ(fixture.driver.TextLength, 0);
    EXPECT_EQ(fixture.driver.CurrentCharacter, U"B");
    EXPECT_EQ(fixture.driver.CharacterCode, 'B');
}

TEST_F(WriteText, CodeOutsideAByteStopsBeforeThatCharacter) {
    fixture.driver.PendingText = U"ab\u4E2Dcd";
    Transcript expected = fixture.Expect();
    try {
        fixture.driver.WriteText();
        // FAIL returns from the test, so the checks after the catch run only once the overflow was
        // thrown.
        FAIL() << "no overflow";
    } catch (const OverflowError& error) {
        const std::string what = error.what();
        // The message counts characters from 1: the one at index 2 is character 3.
        EXPECT_NE(what.find("character 3 of the text, '\u4E2D' (U+4E2D), has the code -30000"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("the module has no such character"), std::string::npos) << what;
    }
    // The characters before the bad one stay sent. TextLength is already the full 5, and the
    // current character and its code are those of the refused one, so they are set before the
    // range check.
    expected.Text(U"ab");
    EXPECT_EQ(fixture.port.Writes(), expected.Writes());
    EXPECT_EQ(fixture.driver.TextLength, 5);
    EXPECT_EQ(fixture.driver.CurrentCharacter, U"\u4E2D");
    EXPECT_EQ(fixture.driver.CharacterCode, -30'000);
    EXPECT_EQ(fixture.driver.PendingText, U"ab\u4E2Dcd");
}

// The longest text there is: its last position is the 16-bit count's
// largest value, and the loop must stop right after it.
TEST_F(WriteText, TextOfExactly32767CharactersIsSentWholeAndNothingAfterIt) {
    std::u32string text(32767, U'x');
    // A last character unlike the others shows that the loop reached it; with 'x' throughout,
    // CurrentCharacter would look the same after stopping early.
    text.back() = U'z';
    fixture.driver.PendingText = text;
    Transcript expected = fixture.Expect();
    fixture.driver.WriteText();
    expected.Text(text);
    EXPECT_EQ(fixture.port.Writes(), expected.Writes());
    EXPECT_EQ(fixture.driver.TextLength, 32767);
    EXPECT_EQ(fixture.driver.CurrentCharacter, U"z");
}

TEST_F(WriteText, TextLongerThan32767CharactersIsRefusedBeforeAnyWrite) {
    // Leaves a known CurrentCharacter behind. That it is still "A" at the end shows that the
    // refused call took up no character, though it did store the length 32768.
    fixture.driver.PendingText = U"A";
    fixture.driver.WriteText();
    fixture.driver.PendingText = std::u32string(32768, U'x');
    Transcript expected = fixture.Expect();
    EXPECT_THROW(fixture.driver.WriteText(), OverflowError);
    EXPECT_TRUE(fixture.port.Writes().empty());
    EXPECT_EQ(fixture.driver.TextLength, 32768);
    EXPECT_EQ(fixture.driver.CurrentCharacter, U"A");
}

TEST_F(WriteText, OverflowInTheGreetingEndsInitializeBeforeLineTwo) {
    class NoByteForLetterC : public CharacterSet {
    public:
        std::int16_t CodeOf(char32_t character) const override {
            return character == U'C' ? std::int16_t{300} : static_cast<std::int16_t>(character);
        }
    };
    // Hides the fixture of the test class, which was built with the other character set.
    DriverFixture fixture{std::make_unique<NoByteForLetterC>()};
    EXPECT_THROW(fixture.driver.InitializeDisplay(), OverflowError);
    const auto& last = fixture.port.Writes().back();
    EXPECT_EQ(last.value, ControlDataRest); // 'L' strobed in, nothing after it
    // The greeting's first text is still pending, so the failure at 'C' came before the second
    // line's text was set.
    EXPECT_EQ(fixture.driver.PendingText, U"LCD");
}

} // namespace
} // namespace veldrin::testing
