// The display driver on the emulated module: every operation leaves the
// display as the driver promises, and none breaks a timing rule.
#include "tests/module/DrivenModule.h"
#include "tests/module/ModuleBus.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veldrin::module {
namespace {

using fixture::Line;

// The driver set up as the window sets it up at load, on a counter that
// advances a microsecond at each reading.
class DriverOnModule : public ::testing::Test {
protected:
    // A derived fixture picks another module by passing options here. They have to arrive through
    // the constructor, because display is built before any constructor body or SetUp runs.
    explicit DriverOnModule(ModuleOptions options = {}) : display(options) {}

    // Checks the first two rows, the cursor and the timing together, so a right text sent too fast
    // still fails. Line pads to 16 columns here, so this suits a 16-column module; the fixtures
    // for 20 and 40 columns compare rows themselves. Pass std::nullopt as the cursor when it
    // should stand in no visible cell.
    void ExpectShown(const std::string& lineOne, const std::string& lineTwo,
                     std::optional<CursorCell> cursor) {
        EXPECT_EQ(module.VisibleText(0), Line(lineOne));
        EXPECT_EQ(module.VisibleText(1), Line(lineTwo));
        EXPECT_EQ(module.Cursor(), cursor);
        // Each violation becomes a failure of its own with its description, so one run shows them
        // all and not just that there were some.
        for (const TimingViolation& violation : module.Violations()) {
            ADD_FAILURE() << violation.Describe();
        }
    }

    // Must stay above the two references: members are initialised in the order they are declared,
    // and both bind to parts of this object.
    testing::DrivenModule display;
    EmulatedModule& module = display.module;
    DisplayDriver& driver = display.driver;
};

// The other driver tests start from this state, so a failure here is the one to look at first.
TEST_F(DriverOnModule, InitializeDisplayGreetsOnTwoLinesWithTheCursorOn) {
    driver.InitializeDisplay();

    // Rows and columns count from zero: the 11 letters of "Initialized" fill columns 0 to 10 of
    // row 1, which leaves the cursor at column 11.
    ExpectShown("LCD", "Initialized", CursorCell{1, 11});
    EXPECT_TRUE(module.State().twoLines);
    EXPECT_FALSE(module.State().largeFont);
    EXPECT_TRUE(module.State().displayOn);
    EXPECT_TRUE(module.State().cursorOn);
    EXPECT_FALSE(module.State().blinkOn);
}

// One operation run after the greeting, and what the glass should show then. Whatever the
// operation does not touch must still read "LCD" and "Initialized".
struct OperationCase {
    std::string name;
    std::function<void(DisplayDriver&)> operation;
    std::string lineOne;
    std::string lineTwo;
    // Empty when the cursor has moved past the visible columns, as after 20 characters on a
    // 16-column module.
    std::optional<CursorCell> cursor;
};

// Lets GoogleTest print a case by its name; it has no readable form for the std::function inside.
std::ostream& operator<<(std::ostream& out, const OperationCase& c) {
    return out << c.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class DriverOperations : public DriverOnModule,
                         public ::testing::WithParamInterface<OperationCase> {};

TEST_P(DriverOperations, LeaveTheDisplayAsExpectedAfterTheGreeting) {
    driver.InitializeDisplay();
    GetParam().operation(driver);
    ExpectShown(GetParam().lineOne, GetParam().lineTwo, GetParam().cursor);
}

// Clears first, so the text starts at row 0, column 0 whatever was shown before. WriteText takes
// its text from PendingText, which therefore has to be set before the call.
void Send(DisplayDriver& driver, std::u32string text) {
    driver.ClearDisplay();
    driver.PendingText = std::move(text);
    driver.WriteText();
}

// The cursor cells follow from the text lengths: "Send this data." and "Date 06/05/2024" have 15
// characters each, so the cursor ends in column 15, the last visible one. The 20-character text
// ends four columns beyond that and has no visible cursor.
INSTANTIATE_TEST_SUITE_P(
    Driver, DriverOperations,
    ::testing::Values(
        OperationCase{"ClearDisplayBlanksBothLines", [](DisplayDriver& d) { d.ClearDisplay(); }, "",
                      "", CursorCell{0, 0}},
        OperationCase{"ReturnHomeKeepsTheText", [](DisplayDriver& d) { d.ReturnHome(); }, "LCD",
                      "Initialized", CursorCell{0, 0}},
        OperationCase{"TextAfterReturnHomeOverwritesLineOne",
                      [](DisplayDriver& d) {
                          // Returning home moves the cursor but erases nothing, so "ab" replaces
                          // "LC" and the D of the greeting remains.
                          d.ReturnHome();
                          d.PendingText = U"ab";
                          d.WriteText();
                      },
                      "abD", "Initialized", CursorCell{0, 2}},
        OperationCase{"TextAfterMoveToLineTwoOverwritesLineTwo",
                      [](DisplayDriver& d) {
                          // "XY" replaces the "In" of "Initialized" and leaves "itialized" behind
                          // it.
                          d.MoveToLineTwo();
                          d.PendingText = U"XY";
                          d.WriteText();
                      },
                      "LCD", "XYitialized", CursorCell{1, 2}},
        OperationCase{"SendWritesTheTextFromLineOneStart",
                      [](DisplayDriver& d) { Send(d, U"Send this data."); }, "Send this data.", "",
                      CursorCell{0, 15}},
        OperationCase{"ALongTextRunsOnBeyondTheVisibleColumns",
                      [](DisplayDriver& d) { Send(d, U"0123456789ABCDEFGHIJ"); },
                      "0123456789ABCDEF", "", std::nullopt},
        OperationCase{"AnEmptyTextWritesNothing",
                      [](DisplayDriver& d) {
                          // With nothing to write, the cursor too must stay where the greeting
                          // left it, at column 11.
                          d.PendingText = U"";
                          d.WriteText();
                      },
                      "LCD", "Initialized", CursorCell{1, 11}},
        OperationCase{"ShowTimeAndDateUsesBothLines", [](DisplayDriver& d) { d.ShowTimeAndDate(); },
                      "Time 12:34:56", "Date 06/05/2024", CursorCell{1, 15}},
        OperationCase{"InitializeDisplayAgainGreetsAgain",
                      [](DisplayDriver& d) { d.InitializeDisplay(); }, "LCD", "Initialized",
                      CursorCell{1, 11}},
        OperationCase{"ParkPortLeavesTheDisplayAlone", [](DisplayDriver& d) { d.ParkPort(); },
                      "LCD", "Initialized", CursorCell{1, 11}}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

TEST_F(DriverOnModule, ALongTextWrapsIntoLineTwoAfterFortyPositions) {
    driver.InitializeDisplay();
    // The 40 dashes fill line one, though only 16 of them are visible. The 41st character, the n
    // of "next", lands in column 0 of line two, and the cursor ends at column 4.
    Send(driver, std::u32string(40, U'-') + U"next");
    ExpectShown(std::string(16, '-'), "next", CursorCell{1, 4});
}

// The panel drives a 20x4 module as it drives any other: text beyond the
// twentieth character runs on in row 2, the third line of the glass.
class DriverOnTwentyByFour : public DriverOnModule {
protected:
    DriverOnTwentyByFour() : DriverOnModule({20, CharacterRomVariant::A00, 4}) {}

    // Takes the place of ExpectShown, which looks at two rows and pads to 16 columns; this one
    // checks four rows of 20.
    void ExpectRows(const std::array<std::string, 4>& rows, std::optional<CursorCell> cursor) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(module.VisibleText(row), Line(rows[static_cast<std::size_t>(row)], 20))
                << "row " << row;
        }
        EXPECT_EQ(module.Cursor(), cursor);
        EXPECT_TRUE(module.Violations().empty());
    }
};

TEST_F(DriverOnTwentyByFour, GreetsOnTheFirstTwoRows) {
    driver.InitializeDisplay();
    ExpectRows({"LCD", "Initialized", "", ""}, CursorCell{1, 11});
}

TEST_F(DriverOnTwentyByFour, ATextOfTwentyFiveCharactersContinuesOnTheThirdRow) {
    driver.InitializeDisplay();
    Send(driver, U"The quick brown fox jumps");
    // "The quick brown fox " is exactly 20 characters with its final blank, so "jumps" opens row 2
    // and row 1 stays empty.
    ExpectRows({"The quick brown fox ", "", "jumps", ""}, CursorCell{2, 5});
}

TEST_F(DriverOnTwentyByFour, TheTimeAndDateUseTheFirstTwoRows) {
    driver.InitializeDisplay();
    driver.ShowTimeAndDate();
    ExpectRows({"Time 12:34:56", "Date 06/05/2024", "", ""}, CursorCell{1, 15});
}

// A text typed into the panel, sent in Windows-1252, and the line a module
// with that ROM shows for it (UTF-8), on 40 columns.
struct RomTextCase {
    std::string name;
    CharacterRomVariant rom;
    std::u32string sent;
    std::string printed;
};

std::ostream& operator<<(std::ostream& out, const RomTextCase& c) {
    return out << c.name;
}

class TextOnRom : public DriverOnModule, public ::testing::WithParamInterface<RomTextCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already
    // choose the ROM here.
    TextOnRom() : DriverOnModule({40, GetParam().rom}) {}
};

TEST_P(TextOnRom, PrintsWhatTheModuleShows) {
    driver.InitializeDisplay();
    Send(driver, GetParam().sent);
    // Counts characters from the UTF-32 text, since the printed one is UTF-8 and longer in bytes:
    // "Grüße, café" is 11 characters but 14 bytes, and is padded with 29 blanks. A case may send
    // 40 characters at most, or the unsigned subtraction below wraps round.
    const std::size_t characters = GetParam().sent.size();
    EXPECT_EQ(module.VisibleText(0), GetParam().printed + std::string(40 - characters, ' '));
    EXPECT_TRUE(module.Violations().empty());
}

// The two Latin-1 rows leave out Ø and ø, because A02 has other letters at those codes; they have
// a case of their own.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, TextOnRom,
    ::testing::Values(
        RomTextCase{"GermanAndFrenchOnA02", CharacterRomVariant::A02, U"Grüße, café",
                    "Grüße, café"},
        // ü is 0xFC, yen in A00's table; ß 0xDF, the semi-voiced mark; é 0xE9,
        // a superscript minus one that has no Unicode character.
        RomTextCase{"GermanAndFrenchOnA00", CharacterRomVariant::A00, U"Grüße, café",
                    "Gr円ﾟe, caf\uFFFD"},
        RomTextCase{"Latin1CapitalsOnA02", CharacterRomVariant::A02,
                    U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ÙÚÛÜÝÞß", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ÙÚÛÜÝÞß"},
        RomTextCase{"Latin1SmallLettersOnA02", CharacterRomVariant::A02,
                    U"àáâãäåæçèéêëìíîïðñòóôõö÷ùúûüýþÿ", "àáâãäåæçèéêëìíîïðñòóôõö÷ùúûüýþÿ"},
        // Where Windows-1252 has O with stroke, A02 has Phi; where it has the
        // euro sign (0x80), A02 has Cyrillic Be.
        RomTextCase{"OtherLettersAtTheSameCodesOnA02", CharacterRomVariant::A02, U"Øø€", "ΦφБ"},
        RomTextCase{"KatakanaOnA00", CharacterRomVariant::A00, U"¡±", "｡ｱ"}),
    [](const ::testing::TestParamInfo<RomTextCase>& info) { return info.param.name; });

} // namespace
} // namespace veldrin::module
