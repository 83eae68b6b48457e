// The character generator: CGRAM patterns, the two ROM variants and the
// placeholder.
#include "sim/CharacterRom.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace veldrin::sim {
namespace {

// CGRAM without a dot set. The tests that use it ask for codes from 0x10 up, so the patterns drawn
// by codes 0 to 15 play no part in them.
constexpr std::array<std::uint8_t, 64> NoPatterns{};
constexpr Glyph Dark{};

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
        // Checked both ways: the three codes must differ too, so one table used for both variants
        // would fail here.
        EXPECT_EQ(A00(c) == A02(c), !ownWay) << std::hex << code;
    }
}

TEST(CharacterRom, EveryPrintableGlyphIsLitDistinctAndLeavesTheCursorRowDark) {
    for (const auto rom : {CharacterRomVariant::A00, CharacterRomVariant::A02}) {
        // A fresh set for each ROM, since the two share most of these glyphs and a common set
        // would report them as duplicates.
        std::set<Glyph> seen;
        for (int code = 0x21; code <= 0x7F; ++code) {
            const Glyph glyph = GlyphFor(static_cast<std::uint8_t>(code), rom, NoPatterns);
            EXPECT_NE(glyph, Dark) << std::hex << code;
            EXPECT_EQ(glyph[7], 0) << std::hex << code;
            for (const std::uint8_t row : glyph) {
                // A row is five dots wide, in bits 0 to 4; nothing may be set above them.
                EXPECT_EQ(row & ~0x1F, 0) << std::hex << code;
            }
            EXPECT_TRUE(seen.insert(glyph).second) << "duplicate glyph at 0x" << std::hex << code;
        }
    }
    EXPECT_EQ(A00(0x20), Dark);
}

TEST(CharacterRom, YenSignAndArrowsAreTheirOwnShapes) {
    // The yen sign has two crossbars; the arrows point the opposite ways.
    const Glyph yen = A00(0x5C);
    EXPECT_EQ(yen[2], 0x1F);
    EXPECT_EQ(yen[4], 0x1F);
    const Glyph right = A00(0x7E);
    const Glyph left = A00(0x7F);
    for (std::size_t row = 0; row < right.size(); ++row) {
        std::uint8_t mirrored = 0;
        for (int bit = 0; bit < 5; ++bit) {
            // Bit 0 moves to bit 4, bit 1 to bit 3, and bit 2 stays: 0b00011 becomes 0b11000.
            mirrored =
                static_cast<std::uint8_t>(mirrored | (((right[row] >> bit) & 1) << (4 - bit)));
        }
        EXPECT_EQ(left[row], mirrored) << row;
    }
}

TEST(CharacterRom, CodesZeroToFifteenDrawTheCgramPatternsTwice) {
    std::array<std::uint8_t, 64> cgram{};
    for (std::size_t i = 0; i < cgram.size(); ++i) {
        cgram[i] = static_cast<std::uint8_t>(0xE0 | i); // bits 5-7 are not dots
    }
    for (int code = 0; code < 16; ++code) {
        const Glyph glyph =
            GlyphFor(static_cast<std::uint8_t>(code), CharacterRomVariant::A00, cgram);
        for (std::size_t row = 0; row < 8; ++row) {
            // Code 10 uses pattern 10 % 8 = 2, so its row 3 comes from byte 2 * 8 + 3 = 19. That
            // byte holds 0xF3, and its low five bits give 0x13, which is 19 again.
            EXPECT_EQ(glyph[row], ((code % 8) * 8 + row) & 0x1F) << code << " row " << row;
        }
    }
}

TEST(CharacterRom, CodesWithoutATableShowAVisiblePlaceholder) {
    const Glyph placeholder = A00(0x10);
    EXPECT_NE(placeholder, Dark);
    // Both ends of the gap between the CGRAM codes and the blank, then codes above 0x7F; both
    // variants must draw the same shape.
    for (const int code : {0x10, 0x1F, 0x80, 0xA1, 0xFF}) {
        EXPECT_EQ(A00(static_cast<std::uint8_t>(code)), placeholder) << std::hex << code;
        EXPECT_EQ(A02(static_cast<std::uint8_t>(code)), placeholder) << std::hex << code;
    }
    for (int code = 0x20; code <= 0x7F; ++code) {
        EXPECT_NE(A02(static_cast<std::uint8_t>(code)), placeholder) << std::hex << code;
    }
}

} // namespace
} // namespace veldrin::sim
