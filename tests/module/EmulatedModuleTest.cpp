// The module's face to a view: its sizes, its refusals and its change signal.
#include "tests/module/ModuleBus.h"
#include "tests/support/VirtualCounter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace veldrin::module {
namespace {

using fixture::ModuleBus;

TEST(EmulatedModule, ShowsAsManyColumnsAsTheModuleHas) {
    for (const int columns : {8, 16, 20, 24, 40}) {
        ModuleBus bus({columns});
        bus.Text("Hello");
        // VisibleCodes gives one byte for each column, blanks included, so its size is the width
        // of the glass and not the length of the text.
        EXPECT_EQ(bus.Module().VisibleCodes(0).size(), static_cast<std::size_t>(columns));
        EXPECT_EQ(bus.Module().VisibleText(0), fixture::Line("Hello", columns));
        EXPECT_EQ(bus.Module().VisibleText(1), std::string(static_cast<std::size_t>(columns), ' '));
    }
}

// The message is checked as well as the exception: it has to name the refused count and list the
// ones that are accepted.
TEST(EmulatedModule, RefusesAColumnCountNoModuleHas) {
    veldrin::testing::VirtualCounter counter;
    for (const int columns : {0, 17, -16, 80}) {
        try {
            EmulatedModule module(counter, {columns});
            // Reached only if the constructor did not throw. FAIL also returns from the test, so
            // later counts are not tried.
            FAIL() << columns << " columns accepted";
        } catch (const std::invalid_argument& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(std::to_string(columns)), std::string::npos) << what;
            EXPECT_NE(what.find("8, 16, 20, 24 or 40"), std::string::npos) << what;
        }
    }
}

// The table holds three widths that cannot have four lines, and two line counts, 3 and 1, that are
// refused at widths which are themselves valid.
TEST(EmulatedModule, RefusesFourLinesExceptOnSixteenAndTwentyColumns) {
    veldrin::testing::VirtualCounter counter;
    for (const auto& [columns, lines] : {std::pair{8, 4}, {24, 4}, {40, 4}, {16, 3}, {24, 1}}) {
        try {
            EmulatedModule module(counter, {columns, CharacterRomVariant::A00, lines});
            FAIL() << columns << "x" << lines << " accepted";
        } catch (const std::invalid_argument& error) {
            const std::string what = error.what();
            // The refused size appears as columns by lines, for example "8x4".
            EXPECT_NE(what.find(std::to_string(columns) + "x" + std::to_string(lines)),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find("4 only with 16 or 20 columns"), std::string::npos) << what;
        }
    }
    for (const int columns : {16, 20}) {
        EXPECT_NO_THROW(EmulatedModule(counter, {columns, CharacterRomVariant::A00, 4}));
    }
}

// Rows count from zero, so a two-line module ends at row 1 and a four-line one at row 3. Both the
// first row past the end and a negative one must throw.
TEST(EmulatedModule, RefusesARowBeyondTheLast) {
    ModuleBus bus;
    EXPECT_THROW((void)bus.Module().VisibleCodes(2), std::invalid_argument);
    EXPECT_THROW((void)bus.Module().VisibleText(-1), std::invalid_argument);
    ModuleBus fourLines({20, CharacterRomVariant::A00, 4});
    EXPECT_EQ(fourLines.Module().VisibleCodes(3).size(), 20U);
    EXPECT_THROW((void)fourLines.Module().VisibleCodes(4), std::invalid_argument);
}

TEST(EmulatedModule, VisibleTextPrintsTheCharactersNearestToTheChosenRomsGlyphs) {
    // A CGRAM code, then codes the two ROMs draw differently.
    ModuleBus a00;
    // A hex escape takes in every hex digit that follows it, so the text ends in z; a letter from
    // a to f there would become part of the code before it.
    a00.Text("a\x01\x7F\xE4z");
    EXPECT_EQ(a00.Module().VisibleText(0), "a\uFFFD\u2190\u03BCz" + std::string(11, ' '));
    // The ROM affects only the printed text; the stored code stays as it was sent.
    EXPECT_EQ(a00.Module().VisibleCodes(0)[3], 0xE4);

    ModuleBus a02({16, CharacterRomVariant::A02});
    a02.Text("a\x01\x7F\xE4z");
    EXPECT_EQ(a02.Module().VisibleText(0), "a\uFFFD\u2302\u00E4z" + std::string(11, ' '));
}

TEST(EmulatedModule, GlyphsFollowTheChosenRom) {
    ModuleBus a00;
    ModuleBus a02({16, CharacterRomVariant::A02});
    EXPECT_EQ(a00.Module().GlyphAt('A'), a02.Module().GlyphAt('A'));
    EXPECT_NE(a00.Module().GlyphAt(0x5C), a02.Module().GlyphAt(0x5C));
}

// The count runs on through the test, so each expected number is the total so far, and an extra or
// missing call upsets every check after it.
TEST(EmulatedModule, TellsTheListenerOfEveryVisibleChangeAndNothingElse) {
    ModuleBus bus;
    int calls = 0;
    bus.Module().SetChangeListener([&calls] { ++calls; });

    bus.Text("A"); // four port writes, one change: at the latch
    EXPECT_EQ(calls, 1);
    bus.Instruction(0x0C);
    EXPECT_EQ(calls, 2);
    bus.Instruction(0x0C); // the same modes again
    EXPECT_EQ(calls, 2);
    // The instruction before left RS low, and this single write raises RS and E together, so RS
    // has no setup time before E. The listener hears of it because a new violation counts as a
    // change.
    bus.At(bus.NextNs(), ControlPort, ControlDataPulse); // E up: tAS 0 is a violation
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace veldrin::module
