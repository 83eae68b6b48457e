// The character generator: CGRAM patterns, the two ROM variants as the
// datasheet's tables show them, and the characters the printed lines use.
#include "module/CharacterRom.h"
#include "module/PrintedCharacter.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string_view>
#include <vector>

namespace veldrin::module {
namespace {

constexpr std::array<std::uint8_t, 64> NoPatterns{};
constexpr Glyph Dark{};

// Fixes the ROM and an all-zero CGRAM, so a test has to name only the code.
Glyph A00(std::uint8_t code) {
    return GlyphFor(code, CharacterRomVariant::A00, NoPatterns);
}
Glyph A02(std::uint8_t code) {
    return GlyphFor(code, CharacterRomVariant::A02, NoPatterns);
}

TEST(CharacterRom, VariantsAgreeOnAsciiExceptYenAndTheArrows) {
    for (int code = 0x20; code <= 0x7F; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const bool ownWay = code == 0x5C || code == 0x7E || code == 0x7F;
        // Compares two truths, so it fails when an ordinary code differs between the ROMs and also
        // when one of the three exceptions comes out the same on both.
        EXPECT_EQ(A00(c) == A02(c), !ownWay) << std::hex << code;
    }
}

TEST(CharacterRom, EveryPrintableGlyphIsLitDistinctAndLeavesTheCursorRowDark) {
    for (const auto rom : {CharacterRomVariant::A00, CharacterRomVariant::A02}) {
        // Starts empty for each ROM: the two share most ASCII glyphs, and one set for both would
        // report those as duplicates.
        std::set<Glyph> seen;
        // Space, 0x20, is left out because it has no lit dots and would fail the first check
        // below.
        for (int code = 0x21; code <= 0x7F; ++code) {
            const Glyph glyph = GlyphFor(static_cast<std::uint8_t>(code), rom, NoPatterns);
            EXPECT_NE(glyph, Dark) << std::hex << code;
            // Row 7 is the lowest of the eight, where the cursor line appears, so these glyphs
            // have to fit in the seven rows above it.
            EXPECT_EQ(glyph[7], 0) << std::hex << code;
            for (const std::uint8_t row : glyph) {
                // The five dots are bits 0 to 4; a bit above them would belong to no column.
                EXPECT_EQ(row & ~0x1F, 0) << std::hex << code;
            }
            // insert returns false in second when an equal glyph is already in the set.
            EXPECT_TRUE(seen.insert(glyph).second) << "duplicate glyph at 0x" << std::hex << code;
        }
    }
    EXPECT_EQ(A00(0x20), Dark);
}

TEST(CharacterRom, YenSignAndArrowsAreTheirOwnShapes) {
    // The yen sign has two crossbars; the arrows point the opposite ways.
    const Glyph yen = A00(0x5C);
    // 0x1F lights all five dots. The two bars are rows 2 and 4, with only the stem between them.
    EXPECT_EQ(yen[2], 0x1F);
    EXPECT_EQ(yen[4], 0x1F);
    const Glyph right = A00(0x7E);
    const Glyph left = A00(0x7F);
    for (std::size_t row = 0; row < right.size(); ++row) {
        std::uint8_t mirrored = 0;
        for (int bit = 0; bit < 5; ++bit) {
            // Bit 0 moves to bit 4, bit 1 to bit 3, and bit 2 stays. Row 2 of the right arrow,
            // "...#." or 0x02, becomes 0x08, ".#...", which is row 2 of the left arrow.
            mirrored =
                static_cast<std::uint8_t>(mirrored | (((right[row] >> bit) & 1) << (4 - bit)));
        }
        EXPECT_EQ(left[row], mirrored) << row;
    }
}

TEST(CharacterRom, CodesZeroToFifteenDrawTheCgramPatternsTwice) {
    std::array<std::uint8_t, 64> cgram{};
    for (std::size_t i = 0; i < cgram.size(); ++i) {
        // The low five bits carry the byte's own index, so a glyph row shows which byte it was
        // read from: cgram[10] holds 0xEA and must draw as 0x0A.
        cgram[i] = static_cast<std::uint8_t>(0xE0 | i); // bits 5-7 are not dots
    }
    for (int code = 0; code < 16; ++code) {
        const Glyph glyph =
            GlyphFor(static_cast<std::uint8_t>(code), CharacterRomVariant::A00, cgram);
        for (std::size_t row = 0; row < 8; ++row) {
            // Only the low three bits of the code choose a pattern. Codes 1 and 9 both start at
            // byte 8, so row 2 of either is byte 10.
            EXPECT_EQ(glyph[row], ((code % 8) * 8 + row) & 0x1F) << code << " row " << row;
        }
    }
}

// The cells each table leaves empty: A00's columns 0x1_, 0x8_, 0x9_, 0xA0
// and 0xFE; on A02 only 0xA0.
bool EmptyInTheTable(int code, CharacterRomVariant rom) {
    if (rom == CharacterRomVariant::A02) {
        return code == 0xA0;
    }
    // The second range covers columns 0x8_ and 0x9_ and runs one code further to take in 0xA0.
    // Space is not listed here, so a caller has to allow for 0x20 itself.
    return (code >= 0x10 && code <= 0x1F) || (code >= 0x80 && code <= 0xA0) || code == 0xFE;
}

TEST(CharacterRom, OnlySpaceAndTheCellsTheTablesLeaveEmptyAreDark) {
    for (const auto rom : {CharacterRomVariant::A00, CharacterRomVariant::A02}) {
        // The loop starts after the CGRAM codes, whose dots depend on the patterns and not on the
        // ROM. The counter is an int because a std::uint8_t could never exceed 0xFF and the loop
        // would not end.
        for (int code = 0x10; code <= 0xFF; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            const bool dark = code == 0x20 || EmptyInTheTable(code, rom);
            // Checks both directions: a cell that should be empty must have no dots, and a cell
            // outside the list must have at least one.
            EXPECT_EQ(GlyphFor(c, rom, NoPatterns) == Dark, dark) << std::hex << code;
            // A dark cell prints as a space, a lit one never does.
            EXPECT_EQ(PrintedCharacter(c, rom) == U' ', dark) << std::hex << code;
            for (const std::uint8_t row : GlyphFor(c, rom, NoPatterns)) {
                EXPECT_EQ(row & ~0x1F, 0) << std::hex << code;
            }
        }
    }
}

TEST(CharacterRom, CgramCodesPrintAsThePlaceholder) {
    for (const auto rom : {CharacterRomVariant::A00, CharacterRomVariant::A02}) {
        for (int code = 0; code < 0x10; ++code) {
            // PrintedCharacter is given no patterns, so it cannot tell what a CGRAM code looks
            // like and has one answer for all sixteen.
            EXPECT_EQ(PrintedCharacter(static_cast<std::uint8_t>(code), rom), NoUnicodeCounterpart);
        }
    }
}

// A cell of a datasheet table: the code, the character it prints as and its
// dots, row by row from the top (the eighth row only for A00's 5x10 glyphs).
struct TableCell {
    CharacterRomVariant rom;
    std::uint8_t code;
    char32_t printed;
    // '#' is a lit dot. The list may be short or empty, and the rows it leaves out count as dark.
    std::vector<std::string_view> rows;
};

// GoogleTest uses this to print the parameter of a failing case. The code is widened to int
// because a std::uint8_t would be written as a character.
std::ostream& operator<<(std::ostream& out, const TableCell& cell) {
    return out << (cell.rom == CharacterRomVariant::A00 ? "A00" : "A02") << " 0x" << std::hex
               << int{cell.code};
}

// Turns the drawn rows into glyph bytes. Each character shifts the row left by one, so the first
// of five ends in bit 4: "#...#" becomes 0x11. Strings must be five characters long, since a sixth
// would push the first dot out into bit 5, and there must be no more strings than the glyph has
// rows.
Glyph FromRows(const std::vector<std::string_view>& rows) {
    Glyph glyph{};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const char dot : rows[row]) {
            glyph[row] = static_cast<std::uint8_t>((glyph[row] << 1) | (dot == '#' ? 1 : 0));
        }
    }
    return glyph;
}

class DatasheetCell : public ::testing::TestWithParam<TableCell> {};

// Checks the dots and the printed character from the same entry, so the drawing and the text of a
// code cannot drift apart unnoticed.
TEST_P(DatasheetCell, DrawsAndPrintsAsTheTableShows) {
    const TableCell& cell = GetParam();
    EXPECT_EQ(GlyphFor(cell.code, cell.rom, NoPatterns), FromRows(cell.rows));
    EXPECT_EQ(PrintedCharacter(cell.code, cell.rom), cell.printed);
}

// The names A00 and A02 are already taken by the helper functions above.
constexpr auto A00Rom = CharacterRomVariant::A00;
constexpr auto A02Rom = CharacterRomVariant::A02;

// The samples include the codes where the ROMs part: 0x10 and 0x80 are empty on A00 but a triangle
// and a Cyrillic letter on A02, and 0x5C, 0x7E and 0x7F differ too. An entry with no rows expects
// a dark glyph and prints as a space. Entries with eight rows also fix the lowest row, as for the
// tail of g at 0xE7.
INSTANTIATE_TEST_SUITE_P(
    Tables, DatasheetCell,
    ::testing::Values(
        // A00, Japanese.
        TableCell{A00Rom, 0x10, U' ', {}},
        TableCell{
            A00Rom, 0x41, U'A', {".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#"}},
        TableCell{
            A00Rom, 0x5C, U'¥', {"#...#", ".#.#.", "#####", "..#..", "#####", "..#..", "..#.."}},
        TableCell{
            A00Rom, 0x7E, U'→', {".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."}},
        TableCell{
            A00Rom, 0x7F, U'←', {".....", "..#..", ".#...", "#####", ".#...", "..#..", "....."}},
        TableCell{A00Rom, 0x80, U' ', {}},
        TableCell{
            A00Rom, 0xA1, U'｡', {".....", ".....", ".....", ".....", "###..", "#.#..", "###.."}},
        TableCell{
            A00Rom, 0xB1, U'ｱ', {"#####", "....#", "..#.#", "..##.", "..#..", "..#..", ".#..."}},
        TableCell{
            A00Rom, 0xDD, U'ﾝ', {".....", "#....", ".#..#", "....#", "....#", "...#.", "###.."}},
        TableCell{
            A00Rom, 0xDF, U'ﾟ', {"###..", "#.#..", "###..", ".....", ".....", ".....", "....."}},
        TableCell{A00Rom,
                  0xE4,
                  U'μ',
                  {".....", ".....", "#...#", "#...#", "#...#", "##.##", "#.#.#", "#...."}},
        TableCell{A00Rom,
                  0xE7,
                  U'g',
                  {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#"}},
        TableCell{A00Rom,
                  0xF8,
                  NoUnicodeCounterpart,
                  {"#####", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."}},
        TableCell{A00Rom,
                  0xFC,
                  U'円',
                  {"#####", "#.#.#", "#.#.#", "#####", "#...#", "#...#", "#..##", "....."}},
        TableCell{A00Rom, 0xFE, U' ', {}},
        TableCell{A00Rom,
                  0xFF,
                  U'█',
                  {"#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####"}},
        // A02, European.
        TableCell{
            A02Rom, 0x10, U'▶', {".#...", ".##..", ".###.", ".####", ".###.", ".##..", ".#..."}},
        TableCell{
            A02Rom, 0x1C, U'≤', {"...#.", "..#..", ".#...", "..#..", "...#.", ".....", "#####"}},
        TableCell{
            A02Rom, 0x5C, U'\\', {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."}},
        TableCell{
            A02Rom, 0x7E, U'~', {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."}},
        TableCell{
            A02Rom, 0x7F, U'⌂', {"..#..", ".#.#.", "#...#", "#...#", "#...#", "#...#", "#####"}},
        TableCell{
            A02Rom, 0x80, U'Б', {"#####", "#....", "#....", "####.", "#...#", "#...#", "####."}},
        TableCell{
            A02Rom, 0x93, U'π', {".....", ".....", "#####", ".#.#.", ".#.#.", ".#.#.", ".#..#"}},
        TableCell{A02Rom, 0xA0, U' ', {}},
        TableCell{
            A02Rom, 0xAD, U'Я', {".####", "#...#", "#...#", ".####", "..#.#", ".#..#", "#...#"}},
        TableCell{
            A02Rom, 0xC4, U'Ä', {".#.#.", ".....", ".###.", "#...#", "#####", "#...#", "#...#"}},
        TableCell{
            A02Rom, 0xD8, U'Φ', {"..#..", ".###.", "#.#.#", "#.#.#", "#.#.#", ".###.", "..#.."}},
        TableCell{
            A02Rom, 0xDF, U'ß', {".##..", "#..#.", "#..#.", "#.#..", "#..#.", "#...#", "#.##."}},
        TableCell{
            A02Rom, 0xE9, U'é', {"...#.", "..#..", ".###.", "#...#", "#####", "#....", ".###."}},
        TableCell{
            A02Rom, 0xFC, U'ü', {".#.#.", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
        TableCell{
            A02Rom, 0xFF, U'ÿ', {".#.#.", ".....", "#...#", "#...#", ".####", "....#", ".###."}}));

TEST(CharacterRom, A02PrintsLatin1LettersAtTheirOwnCodes) {
    // From 0xC0 on A02 follows Latin-1, but for Phi where Latin-1 has O with stroke.
    for (int code = 0xC0; code <= 0xFF; ++code) {
        // Outside the two Phi codes the expected character is the code itself, as Unicode's first
        // 256 characters are Latin-1: 0xE9 gives U+00E9.
        const char32_t expected = code == 0xD8 ? U'Φ' : code == 0xF8 ? U'φ' : char32_t(code);
        EXPECT_EQ(PrintedCharacter(static_cast<std::uint8_t>(code), A02Rom), expected)
            << std::hex << code;
    }
}

TEST(CharacterRom, A00PrintsKatakanaAsUnicodesHalfwidthForms) {
    // JIS X 0201's order, which Unicode's halfwidth katakana keep.
    for (int code = 0xA1; code <= 0xDF; ++code) {
        // The distance from 0xA1 is added to U+FF61, so 0xB1 gives U+FF71 and the last code, 0xDF,
        // gives U+FF9F.
        EXPECT_EQ(PrintedCharacter(static_cast<std::uint8_t>(code), A00Rom),
                  char32_t(U'\uFF61' + (code - 0xA1)))
            << std::hex << code;
    }
}

TEST(CharacterRom, PrintedTextIsUtf8) {
    // The codes are chosen to need UTF-8 sequences of every length: one byte for G, two for 0xFC,
    // 0xDF and 0xB1, three for the CGRAM code 0x01, which comes out as U+FFFD, and four for 0x98,
    // a bell at U+1F514.
    const std::array<std::uint8_t, 6> codes = {'G', 0xFC, 0xDF, 0x01, 0x98, 0xB1};
    EXPECT_EQ(PrintedText(codes, A02Rom), "G\xC3\xBC\xC3\x9F\xEF\xBF\xBD\xF0\x9F\x94\x94\xC2\xB1");
}

} // namespace
} // namespace veldrin::module
