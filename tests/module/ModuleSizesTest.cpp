// Every common size: which DDRAM addresses each row of the glass shows, the
// two kinds of 16x1, the two controllers of 40x4, and CGRAM glyphs in both
// fonts.
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::module {
namespace {

using fixture::InitialiseByInstruction;
using fixture::Line;
using fixture::ProgramBus;

constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct SizeCase {
    std::string name;
    int columns;
    int lines;
    bool splitLine;
    std::uint8_t functionSet;
    std::vector<std::string> rows; // what each row shows, unpadded
    std::optional<CursorCell> cursor;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
    return out << c.name;
}

class Sizes : public ::testing::TestWithParam<SizeCase> {};

// Writes the alphabet from 0x00 and the digits from 0x40, then sets the
// address counter to 0x45.
TEST_P(Sizes, EachRowShowsItsAddresses) {
    const SizeCase& c = GetParam();
    ModuleOptions options;
    options.columns = c.columns;
    options.lines = c.lines;
    options.splitLine = c.splitLine;
    ProgramBus bus(options);
    InitialiseByInstruction(bus, c.functionSet);
    bus.Text(Alphabet.substr(0, 40));
    bus.Instruction(0xC0);
    bus.Text("0123456789");
    bus.Instruction(0x80 | 0x45);

    for (int row = 0; row < c.lines; ++row) {
        EXPECT_EQ(bus.Module().VisibleText(row),
                  Line(c.rows[static_cast<std::size_t>(row)], c.columns))
            << "row " << row;
    }
    EXPECT_EQ(bus.Module().Cursor(), c.cursor);
    EXPECT_EQ(bus.Module().DotRows(), c.lines == 1 && !c.splitLine ? 11 : 8);
}

INSTANTIATE_TEST_SUITE_P(
    CommonSizes, Sizes,
    ::testing::Values(
        // One line: the line runs on from 0x00 through 0x4F; 0x40 lies in it.
        SizeCase{"x8x1", 8, 1, false, 0x30, {"ABCDEFGH"}, std::nullopt},
        SizeCase{"x16x1OneLineKind", 16, 1, false, 0x30, {"ABCDEFGHIJKLMNOP"}, std::nullopt},
        SizeCase{"x20x1", 20, 1, false, 0x30, {"ABCDEFGHIJKLMNOPQRST"}, std::nullopt},
        SizeCase{"x40x1", 40, 1, false, 0x30, {std::string(Alphabet.substr(0, 40))}, std::nullopt},
        // The common 16x1 is addressed as 8x2: its right half is line two.
        SizeCase{"x16x1AsEightByTwo", 16, 1, true, 0x38, {"ABCDEFGH01234567"}, CursorCell{0, 13}},
        SizeCase{"x16x1AsEightByTwoInOneLineMode", 16, 1, true, 0x30, {"ABCDEFGH"}, std::nullopt},
        SizeCase{"x8x2", 8, 2, false, 0x38, {"ABCDEFGH", "01234567"}, CursorCell{1, 5}},
        SizeCase{"x16x2", 16, 2, false, 0x38, {"ABCDEFGHIJKLMNOP", "0123456789"}, CursorCell{1, 5}},
        SizeCase{
            "x20x2", 20, 2, false, 0x38, {"ABCDEFGHIJKLMNOPQRST", "0123456789"}, CursorCell{1, 5}},
        SizeCase{"x24x2",
                 24,
                 2,
                 false,
                 0x38,
                 {"ABCDEFGHIJKLMNOPQRSTUVWX", "0123456789"},
                 CursorCell{1, 5}},
        SizeCase{"x40x2",
                 40,
                 2,
                 false,
                 0x38,
                 {std::string(Alphabet.substr(0, 40)), "0123456789"},
                 CursorCell{1, 5}},
        // Four lines fold each line over two rows: 0x10/0x50 or 0x14/0x54.
        SizeCase{"x16x4",
                 16,
                 4,
                 false,
                 0x38,
                 {"ABCDEFGHIJKLMNOP", "0123456789", "QRSTUVWXYZabcdef", ""},
                 CursorCell{1, 5}},
        SizeCase{"x20x4",
                 20,
                 4,
                 false,
                 0x38,
                 {"ABCDEFGHIJKLMNOPQRST", "0123456789", "UVWXYZabcdefghijklmn", ""},
                 CursorCell{1, 5}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(TwoControllers, FortyByFourShowsLinesOneAndTwoOnEAndThreeAndFourOnE2) {
    ProgramBus bus(fixture::ModuleOn("winamp", 40, 4));
    ASSERT_EQ(bus.Module().Controllers(), 2);
    InitialiseByInstruction(bus, 0x38);
    InitialiseByInstruction(bus, 0x38, true);
    bus.Text("one");
    bus.Instruction(0xC0);
    bus.Text("two");
    bus.Text("three", true);
    bus.Instruction(0xC0, true);
    bus.Text("four", true);
    bus.Instruction(0x08); // the first controller's display off, the second's on

    EXPECT_EQ(bus.Module().VisibleText(0), Line("one", 40));
    EXPECT_EQ(bus.Module().VisibleText(1), Line("two", 40));
    EXPECT_EQ(bus.Module().VisibleText(2), Line("three", 40));
    EXPECT_EQ(bus.Module().VisibleText(3), Line("four", 40));
    EXPECT_FALSE(bus.Module().StateOfRow(0).displayOn);
    EXPECT_TRUE(bus.Module().StateOfRow(3).displayOn);
    EXPECT_EQ(bus.Module().StateOfRow(2).addressCounter, 0x44);
    EXPECT_TRUE(bus.Module().Violations().empty());
}

TEST(TwoControllers, FortyByFourNeedsAWiringWithASecondE) {
    veldrin::testing::VirtualCounter counter;
    for (const std::string wiring : {"veldrin", "lcdtime"}) {
        try {
            EmulatedModule module(counter, fixture::ModuleOn(wiring, 40, 4));
            FAIL() << "40x4 accepted on " << wiring;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("second E (E2)"), std::string::npos);
        }
    }
}

// The size table is what the module is made from: each size makes a module
// with its controllers, and the lists the command lines show come from it.
TEST(SizeTable, EachSizeMakesItsModuleAndTheListsAreDrawnFromIt) {
    veldrin::testing::VirtualCounter counter;
    for (const ModuleSize& size : ModuleSizes) {
        ModuleOptions options = fixture::ModuleOn("winamp", size.columns, size.lines);
        options.splitLine = size.addressing == Addressing::SplitLine;
        const EmulatedModule module(counter, options);
        EXPECT_EQ(module.Controllers(), size.addressing == Addressing::TwoControllers ? 2 : 1)
            << size.name;
        EXPECT_EQ(module.VisibleText(size.lines - 1).size(), static_cast<std::size_t>(size.columns))
            << size.name;
    }
    EXPECT_EQ(ListOf(ModuleWidths, ",", ","), "8,16,20,24,40");
    EXPECT_EQ(ListOf(ModuleLineCounts, ",", ","), "2,4");
    EXPECT_EQ(ListOf(OneLineWidths, ",", ","), "8,16,20,40");
    EXPECT_EQ(ListOf(FourLineWidths, ",", ","), "16,20");
    EXPECT_EQ(ListOf(WidthsOf(4, true), ",", ","), "40");
    EXPECT_EQ(SizeNamesOf(1), "8x1, 16x1, 16x1a, 20x1 or 40x1");
    EXPECT_TRUE(IsSplitLineSize(16, 1));
    EXPECT_FALSE(IsSplitLineSize(16, 2));
    EXPECT_FALSE(IsModuleSize(40, 4));
    EXPECT_TRUE(IsTwoControllerSize(40, 4));
    EXPECT_FALSE(IsModuleSize(24, 4));
}

TEST(ModuleOptions, AnOscillatorOutsideWhatModulesRunAtIsRefused) {
    veldrin::testing::VirtualCounter counter;
    ModuleOptions options;
    for (const int khz : {0, 99, 1001}) {
        options.oscillatorKhz = khz;
        EXPECT_THROW(EmulatedModule(counter, options), std::invalid_argument) << khz;
    }
    options.oscillatorKhz = 100;
    EXPECT_NO_THROW(EmulatedModule(counter, options));
}

// Pattern rows drawn as in CharacterRom: bit 4 the leftmost dot.
const std::vector<std::uint8_t> Pattern = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11,
                                           0x11, 0x04, 0x0A, 0x04, 0x1F};

TEST(CgramGlyphs, DrawAsDefinedInBothFonts) {
    struct Case {
        std::string name;
        std::uint8_t functionSet;
        std::uint8_t cgramAddress;
        std::vector<std::uint8_t> codes; // each shows the pattern
        std::size_t rows;                // of the pattern drawn
        bool largeFont;
    };
    const Case cases[] = {
        // 5x8: eight bytes a pattern; 0x0A mirrors 0x02.
        {"5x8", 0x30, 0x10, {0x02, 0x0A}, 8, false},
        // 5x10 (one line, F=1): sixteen bytes a pattern, eleven drawn with the
        // cursor row; codes 0x02 and 0x03 (and 0x0A, 0x0B) share pattern 1.
        {"5x10", 0x34, 0x10, {0x02, 0x03, 0x0B}, 11, true},
        // F is ignored with two lines: back to 5x8 patterns.
        {"5x10 asked with two lines", 0x3C, 0x10, {0x02}, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramBus bus(fixture::ModuleOn("veldrin", 8, 1));
        InitialiseByInstruction(bus, c.functionSet);
        bus.Instruction(static_cast<std::uint8_t>(0x40 | c.cgramAddress));
        for (std::size_t row = 0; row < c.rows; ++row) {
            bus.Write(Register::Data, static_cast<std::uint8_t>(0xE0 | Pattern[row]));
        }
        EXPECT_EQ(bus.Module().LargeFontShown(0), c.largeFont);
        for (const std::uint8_t code : c.codes) {
            const TallGlyph glyph = bus.Module().GlyphAt(0, code);
            for (std::size_t row = 0; row < glyph.size(); ++row) {
                EXPECT_EQ(glyph[row], row < c.rows ? Pattern[row] : 0)
                    << "code " << int{code} << " row " << row;
            }
        }
    }
}

} // namespace
} // namespace veldrin::module
