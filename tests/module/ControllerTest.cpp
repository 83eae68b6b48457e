// The controller's instruction set as the module shows it, every write made
// with a well-timed bus cycle.
#include "tests/module/ModuleBus.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::module {
namespace {

using fixture::Line;
using fixture::ModuleBus;

// A run of writes: instruction bytes (RS=0) or text (RS=1).
struct Step {
    Register target = Register::Instruction;
    std::string bytes;
};
// With times above one the same instruction is sent again and again, as for the forty display
// shifts that bring a line back round.
Step I(std::uint8_t instruction, std::size_t times = 1) {
    return {Register::Instruction, std::string(times, static_cast<char>(instruction))};
}
Step T(std::string text) {
    return {Register::Data, std::move(text)};
}

// Sends the bytes in order over the bus. The loop goes by the string's length, so a zero byte
// would be sent like any other. The cast matters where char is signed: an instruction such as 0xCF
// is held as a negative char and has to go out as 0xCF again.
void Play(ModuleBus& bus, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        for (const char byte : step.bytes) {
            bus.Write(step.target, static_cast<std::uint8_t>(byte));
        }
    }
}

struct ControllerCase {
    // Also becomes part of the GoogleTest name, so it must be unique in its suite and made of
    // letters and digits.
    std::string name;
    // Played from the power-on state, which is one line with the counter at 0x00; a case that
    // needs two lines has to send TwoLines itself.
    std::vector<Step> steps;
    std::string lineOne; // padded to the module's width
    std::string lineTwo;
    // Row and column on the glass, or nullopt when the address counter points at a position
    // outside the window.
    std::optional<CursorCell> cursor;
    // Checked apart from the cursor, because many addresses give the same nullopt.
    std::uint8_t addressCounter = 0;
    int columns = 16;
};

std::ostream& operator<<(std::ostream& out, const ControllerCase& c) {
    return out << c.name;
}

class ControllerCases : public ::testing::TestWithParam<ControllerCase> {};

// Each case gets a new bus and module, so no text, shift or entry mode carries over. None of the
// cases switches the display on, so VisibleText and Cursor are expected to answer from the memory,
// shift and address counter whatever the display and cursor flags say.
TEST_P(ControllerCases, ShowsTextCursorAndAddress) {
    const ControllerCase& c = GetParam();
    ModuleBus bus({c.columns});
    Play(bus, c.steps);
    const EmulatedModule& module = bus.Module();

    EXPECT_EQ(module.VisibleText(0), Line(c.lineOne, c.columns));
    EXPECT_EQ(module.VisibleText(1), Line(c.lineTwo, c.columns));
    EXPECT_EQ(module.Cursor(), c.cursor);
    // Widened to int so that a failure prints numbers and not characters.
    EXPECT_EQ(int{module.State().addressCounter}, int{c.addressCounter});
    // The message is built only when the expectation fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(module.Violations().empty()) << module.Violations().front().Describe();
}

// Function set with an 8-bit bus (bit 4), two lines (bit 3) and the small font (bit 2 clear).
constexpr std::uint8_t TwoLines = 0x38;
// In the entry mode instruction bit 1 set means increment, and bit 0 set makes the display shift
// with each DDRAM write.
constexpr std::uint8_t Decrement = 0x04;
constexpr std::uint8_t IncrementShift = 0x07;
constexpr std::uint8_t DecrementShift = 0x05;
// In the shift instructions bit 3 chooses the display over the cursor and bit 2 chooses right over
// left.
constexpr std::uint8_t CursorLeft = 0x10;
constexpr std::uint8_t CursorRight = 0x14;
constexpr std::uint8_t DisplayLeft = 0x18;
constexpr std::uint8_t DisplayRight = 0x1C;
constexpr std::uint8_t Clear = 0x01;
constexpr std::uint8_t Home = 0x02;
// Bit 7 marks the instruction and the low seven bits hold the address, so 0x40, the start of line
// two, is sent as 0xC0.
std::uint8_t Ddram(std::uint8_t address) {
    return static_cast<std::uint8_t>(0x80 | address);
}

// Most wrap cases write two characters, the first on the last position before the wrap and the
// second just past it, so both the text and the counter show where the step went. For the entry
// shift, ABC fills 0x00 to 0x02, then D goes to 0x03 and moves the window on by one: column 0
// shows address 0x01, which gives BCD with the cursor, at 0x04, in column 3. Decrementing moves
// the window the other way, so an A written at 0x05 appears in column 6.
INSTANTIATE_TEST_SUITE_P(
    Hd44780, ControllerCases,
    ::testing::Values(
        ControllerCase{"PowerOnIsBlankAtAddressZero", {}, "", "", CursorCell{0, 0}, 0x00},
        ControllerCase{"TextAdvancesTheCursor", {T("Hi")}, "Hi", "", CursorCell{0, 2}, 0x02},
        // One line of 80 positions: 0x4F <-> 0x00. Row 1 stays blank, even
        // for the DDRAM behind 0x40.
        ControllerCase{
            "OneLineWrapsUpFrom4FTo00", {I(Ddram(0x4F)), T("AB")}, "B", "", CursorCell{0, 1}, 0x01},
        ControllerCase{"OneLineWrapsDownFrom00To4F",
                       {I(Decrement), I(Ddram(0x00)), T("AB")},
                       "A",
                       "",
                       std::nullopt,
                       0x4E},
        ControllerCase{
            "OneLineShowsNothingOnRowOne", {I(Ddram(0x40)), T("A")}, "", "", std::nullopt, 0x41},
        // Two lines of 40: 0x27 -> 0x40 and 0x67 -> 0x00 going up.
        ControllerCase{"TwoLinesWrapUpFromLineOneToLineTwo",
                       {I(TwoLines), I(Ddram(0x27)), T("AB")},
                       "",
                       "B",
                       CursorCell{1, 1},
                       0x41},
        ControllerCase{"TwoLinesWrapUpFromLineTwoToLineOne",
                       {I(TwoLines), I(Ddram(0x67)), T("AB")},
                       "B",
                       "",
                       CursorCell{0, 1},
                       0x01},
        ControllerCase{"TwoLinesWrapDownFromLineTwoToLineOne",
                       {I(TwoLines), I(Decrement), I(Ddram(0x40)), T("AB")},
                       "",
                       "A",
                       std::nullopt,
                       0x26},
        ControllerCase{"TwoLinesWrapDownFromLineOneToLineTwo",
                       {I(TwoLines), I(Decrement), I(Ddram(0x00)), T("AB")},
                       "A",
                       "",
                       std::nullopt,
                       0x66},
        ControllerCase{"FortyColumnsShowTheWholeLine",
                       {I(TwoLines), I(Ddram(0x26)), T("AB")},
                       std::string(38, ' ') + "AB",
                       "",
                       CursorCell{1, 0},
                       0x40,
                       40},
        // Display shift: a window over each line, both lines together.
        ControllerCase{"DisplayShiftLeftMovesBothLinesLeft",
                       {I(TwoLines), T("ABC"), I(Ddram(0x40)), T("XY"), I(DisplayLeft)},
                       "BC",
                       "Y",
                       CursorCell{1, 1},
                       0x42},
        ControllerCase{"DisplayShiftRightMovesTextRightAndBringsInTheLineEnd",
                       {I(TwoLines), T("ABC"), I(Ddram(0x27)), T("Z"), I(DisplayRight)},
                       "ZABC",
                       "",
                       CursorCell{1, 1},
                       0x40},
        ControllerCase{"ShiftingTheWholeLineLengthReturnsTheWindow",
                       {I(TwoLines), T("AB"), I(Ddram(0x00)), I(DisplayLeft, 40)},
                       "AB",
                       "",
                       CursorCell{0, 0},
                       0x00},
        // Entry mode with S=1: the display follows each DDRAM write.
        ControllerCase{"EntryShiftIncrementingMovesTheDisplayLeft",
                       {T("ABC"), I(IncrementShift), T("D")},
                       "BCD",
                       "",
                       CursorCell{0, 3},
                       0x04},
        ControllerCase{"EntryShiftDecrementingMovesTheDisplayRight",
                       {I(Ddram(0x05)), I(DecrementShift), T("A")},
                       "      A",
                       "",
                       CursorCell{0, 5},
                       0x04},
        // Cursor shift moves the address counter with the same wraps.
        ControllerCase{"CursorShiftLeftWrapsInOneLineMode",
                       {T("AB"), I(CursorLeft), I(CursorLeft), I(CursorLeft)},
                       "AB",
                       "",
                       std::nullopt,
                       0x4F},
        ControllerCase{"CursorShiftRightWrapsBack",
                       {I(Ddram(0x4F)), I(CursorRight)},
                       "",
                       "",
                       CursorCell{0, 0},
                       0x00},
        ControllerCase{"CursorShiftLeftFromLineTwoGoesToTheEndOfLineOne",
                       {I(TwoLines), I(Ddram(0x40)), I(CursorLeft)},
                       "",
                       "",
                       CursorCell{0, 39},
                       0x27,
                       40},
        ControllerCase{"CursorShiftRightFromTheEndOfLineTwoGoesHome",
                       {I(TwoLines), I(Ddram(0x67)), I(CursorRight)},
                       "",
                       "",
                       CursorCell{0, 0},
                       0x00},
        // Clear blanks and restores increment; home keeps text and I/D, and
        // both undo the shift.
        ControllerCase{"ClearBlanksUndoesShiftAndRestoresIncrement",
                       {T("AB"), I(DisplayRight), I(Decrement), I(Clear), T("X")},
                       "X",
                       "",
                       CursorCell{0, 1},
                       0x01},
        ControllerCase{"HomeKeepsTextAndDirectionAndUndoesShift",
                       {T("AB"), I(DisplayRight), I(Decrement), I(Home), T("X")},
                       "XB",
                       "",
                       std::nullopt,
                       0x4F},
        // An address without a DDRAM cell: the write is lost, the counter
        // runs on as a 7-bit counter.
        ControllerCase{"WriteToAnAddressWithoutACellIsLost",
                       {I(TwoLines), I(Ddram(0x28)), T("A")},
                       "",
                       "",
                       std::nullopt,
                       0x29},
        ControllerCase{"CounterReachesLineTwoFromTheGapAbove",
                       {I(TwoLines), I(Ddram(0x3F)), T("AB")},
                       "",
                       "B",
                       CursorCell{1, 1},
                       0x41}),
    [](const ::testing::TestParamInfo<ControllerCase>& info) { return info.param.name; });

// A four-line module: each of the controller's two lines runs over two rows
// of the glass, row 2 continuing row 0 and row 3 continuing row 1.
struct FourLineCase {
    std::string name;
    int columns;
    std::vector<Step> steps;
    // From the top of the glass down, so entries 0 and 2 belong to the controller's first line and
    // entries 1 and 3 to its second.
    std::array<std::string, 4> rows; // each padded to the module's width
    std::optional<CursorCell> cursor;
};

std::ostream& operator<<(std::ostream& out, const FourLineCase& c) {
    return out << c.name;
}

class FourLineCases : public ::testing::TestWithParam<FourLineCase> {};

// Row 2 starts at the address equal to the column count and row 3 at 0x40 plus that count, so the
// same writes land differently on sixteen and twenty columns. Checking all four rows also catches
// text that shows up in a second place.
TEST_P(FourLineCases, ShowTheLinesFoldedOverFourRows) {
    const FourLineCase& c = GetParam();
    ModuleBus bus({c.columns, CharacterRomVariant::A00, 4});
    Play(bus, c.steps);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(bus.Module().VisibleText(row),
                  Line(c.rows[static_cast<std::size_t>(row)], c.columns))
            << "row " << row;
    }
    EXPECT_EQ(bus.Module().Cursor(), c.cursor);
    EXPECT_TRUE(bus.Module().Violations().empty());
}

// Function set like TwoLines but with bit 3 clear.
constexpr std::uint8_t OneLine = 0x30;

// Twenty columns show all 40 positions of a line, sixteen only the first 32, so a Z at 0x67, the
// last of line two, is not visible. In the shift case, a to u fill addresses 0 to 20. After one
// shift left, row 0 shows addresses 1 to 20 and row 2 shows 21 to 39 and then 0, which puts the a
// in its last column. The counter stands at 21, so the cursor is at the start of row 2.
INSTANTIATE_TEST_SUITE_P(
    Controller, FourLineCases,
    ::testing::Values(FourLineCase{"TwentyColumnsRunOnFromRowZeroToRowTwo",
                                   20,
                                   {I(TwoLines), T("abcdefghijklmnopqrstuvwxy")},
                                   {"abcdefghijklmnopqrst", "", "uvwxy", ""},
                                   CursorCell{2, 5}},
                      FourLineCase{"RowTwoStartsAt10OnSixteenColumns",
                                   16,
                                   {I(TwoLines), I(Ddram(0x0F)), T("AB")},
                                   {"               A", "", "B", ""},
                                   CursorCell{2, 1}},
                      FourLineCase{"RowThreeStartsAt54OnTwentyColumns",
                                   20,
                                   {I(TwoLines), I(Ddram(0x40)), T("L2"), I(Ddram(0x54)), T("L4")},
                                   {"", "L2", "", "L4"},
                                   CursorCell{3, 2}},
                      FourLineCase{"TheEndOfALineIsNotOnTheGlass",
                                   16,
                                   {I(TwoLines), I(Ddram(0x67)), T("Z")},
                                   {"", "", "", ""},
                                   CursorCell{0, 0}},
                      // Shifted left, the line's first position comes round to the end of
                      // row 2, as on a real module.
                      FourLineCase{"DisplayShiftMovesRowTwoIntoRowZero",
                                   20,
                                   {I(TwoLines), T("abcdefghijklmnopqrstu"), I(DisplayLeft)},
                                   {"bcdefghijklmnopqrstu", "", "                   a", ""},
                                   CursorCell{2, 0}},
                      FourLineCase{"OneLineModeUsesRowsZeroAndTwo",
                                   20,
                                   {I(OneLine), T("abcdefghijklmnopqrstuvwxy")},
                                   {"abcdefghijklmnopqrst", "", "uvwxy", ""},
                                   CursorCell{2, 5}}),
    [](const ::testing::TestParamInfo<FourLineCase>& info) { return info.param.name; });

// No instruction is sent before the checks, so they see the state the module was constructed with.
TEST(Hd44780, PowersUpInTheDatasheetsResetState) {
    ModuleBus bus;
    const EmulatedModule& module = bus.Module();
    EXPECT_FALSE(module.State().twoLines);
    EXPECT_FALSE(module.State().largeFont);
    EXPECT_FALSE(module.State().displayOn);
    EXPECT_FALSE(module.State().cursorOn);
    EXPECT_FALSE(module.State().blinkOn);
    EXPECT_FALSE(module.State().addressingCgram);
    EXPECT_EQ(module.State().addressCounter, 0);
    for (const std::uint8_t cell : module.State().ddram) {
        // 0x20 is the code for a space: the memory starts as blanks and not as zeros, which would
        // be CGRAM codes.
        EXPECT_EQ(cell, 0x20);
    }
}

TEST(Hd44780, DisplayControlSetsEachFlagOnItsOwn) {
    struct Case {
        std::uint8_t instruction;
        bool display, cursor, blink;
    };
    // Bit 2 is the display, bit 1 the cursor and bit 0 the blink: 0x0A is 1010 in binary, so only
    // the cursor is on.
    for (const Case c : {Case{0x0C, true, false, false}, Case{0x0A, false, true, false},
                         Case{0x09, false, false, true}, Case{0x0F, true, true, true},
                         Case{0x08, false, false, false}}) {
        ModuleBus bus;
        // Switches all three flags on first, so a clear bit in the next instruction has to turn
        // its flag off and cannot pass just because the flag was off at power-up.
        bus.Instruction(0x0F);
        bus.Instruction(c.instruction);
        EXPECT_EQ(bus.Module().State().displayOn, c.display) << int{c.instruction};
        EXPECT_EQ(bus.Module().State().cursorOn, c.cursor) << int{c.instruction};
        EXPECT_EQ(bus.Module().State().blinkOn, c.blink) << int{c.instruction};
    }
}

TEST(Hd44780, FunctionSetTakesLinesAndFont) {
    ModuleBus bus;
    // 0x34 is 0011 0100 in binary: bit 4 the bus width, bit 3 the lines, bit 2 the font.
    bus.Instruction(0x34); // 8-bit, one line, 5x10
    EXPECT_FALSE(bus.Module().State().twoLines);
    EXPECT_TRUE(bus.Module().State().largeFont);
    // Turns both settings round, so the second function set has to replace the first and not add
    // to it.
    bus.Instruction(0x38);
    EXPECT_TRUE(bus.Module().State().twoLines);
    EXPECT_FALSE(bus.Module().State().largeFont);
}

TEST(Hd44780, FunctionSetWithDlLowTurnsAnEightBitCableIntoNibbles) {
    // Veldrin's 8-bit cable carries 0x28 whole; the module then takes each
    // byte as two cycles, so the next 8-bit byte is only its high nibble.
    ModuleBus bus;
    // 0x28 has bit 4 clear, which selects the 4-bit bus, and bit 3 set for two lines. It is still
    // taken whole, because the module is in 8-bit mode when it arrives.
    bus.Instruction(0x28);
    // Two characters are needed to complete one byte, as each now supplies a single nibble.
    bus.Text("OK");

    EXPECT_FALSE(bus.Module().State().eightBitBus);
    EXPECT_TRUE(bus.Module().State().twoLines);
    // 'O' (0x4F) and 'K' (0x4B) pair their high nibbles: 0x44 is 'D'.
    EXPECT_EQ(bus.Module().VisibleText(0), Line("D"));
}

TEST(Hd44780, CgramWritesFillPatternsAndSetDdramAddressReturnsToText) {
    ModuleBus bus;
    bus.Instruction(0x07);        // increment with display shift: not for CGRAM writes
    bus.Instruction(0x40 | 0x08); // CGRAM address 0x08: pattern 1, row 0
    bus.Text("\x1F\x11\xFF");     // bits 5-7 are kept as RAM, not drawn
    EXPECT_TRUE(bus.Module().State().addressingCgram);
    // Three writes from 0x08 leave the counter at 0x0B: the entry mode's increment applies to
    // CGRAM too.
    EXPECT_EQ(bus.Module().State().addressCounter, 0x0B);
    // While the counter addresses CGRAM it names no position on the glass, so there is no cursor
    // cell.
    EXPECT_EQ(bus.Module().Cursor(), std::nullopt);

    // Without this the two writes below would go into the CGRAM at 0x0B and 0x0C.
    bus.Instruction(0x80);
    bus.Write(Register::Data, 0x01);
    // Codes 0x01 and 0x09 differ only in bit 3, which the choice of pattern ignores, so both must
    // draw pattern 1.
    bus.Write(Register::Data, 0x09);

    EXPECT_FALSE(bus.Module().State().addressingCgram);
    EXPECT_EQ(bus.Module().State().cgram[0x08], 0x1F);
    EXPECT_EQ(bus.Module().State().cgram[0x0A], 0xFF);
    EXPECT_EQ(bus.Module().State().ddram[0], 0x01);
    EXPECT_EQ(bus.Module().State().ddram[1], 0x09);
    // The third row was stored as 0xFF but draws as 0x1F, and the five rows never written are
    // dark.
    const Glyph expected{0x1F, 0x11, 0x1F, 0, 0, 0, 0, 0};
    EXPECT_EQ(bus.Module().GlyphAt(0x01), expected);
    EXPECT_EQ(bus.Module().GlyphAt(0x09), expected);
    // Only the two DDRAM writes shifted the display, so the cursor stays in column 0.
    EXPECT_EQ(bus.Module().Cursor(), (CursorCell{0, 0}));
}

TEST(Hd44780, CgramAddressWrapsWithinItsSixtyFourBytes) {
    ModuleBus bus;
    // The CGRAM address has six bits, so 0x3F is the last byte and the instruction is 0x7F.
    bus.Instruction(0x40 | 0x3F);
    bus.Text("\x01\x02");
    EXPECT_EQ(bus.Module().State().cgram[0x3F], 0x01);
    EXPECT_EQ(bus.Module().State().cgram[0x00], 0x02);
    // The second byte went to 0x00, so the counter has wrapped and then moved on by one.
    EXPECT_EQ(bus.Module().State().addressCounter, 0x01);
}

} // namespace
} // namespace veldrin::module
