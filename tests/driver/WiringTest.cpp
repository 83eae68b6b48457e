// Cables as tables: the named ones, maps of one's own, and the mistakes a map
// can hold.
#include "driver/WiringPresets.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrin {
namespace {

// An empty optional means that PinOf gives no pin for that line: RW tied to ground, a cable
// without E2, or one without D0.
struct PresetCase {
    std::string name;
    int e, rs;
    std::optional<int> rw, e2;
    int d4;                // D4's pin
    std::optional<int> d0; // D0's pin; none on a 4-bit cable
};

TEST(Wiring, PresetsPutEachLineOnItsPin) {
    // D4 and D0 stand for the data lines. On D=2-9, D0 has pin 2 and each following line the next
    // pin, so D4 has 2 + 4 = 6.
    const PresetCase cases[] = {
        {"veldrin", 1, 14, std::nullopt, std::nullopt, 6, 2},
        {"winamp", 1, 16, 14, 17, 6, 2},
        {"lcdtime", 16, 1, 14, std::nullopt, 6, 2},
        {"4bit", 8, 6, std::nullopt, 9, 2, std::nullopt},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WiringChoice choice = ParseWiring(c.name);
        // Must be an ASSERT: the next line dereferences the optional, which is empty when the
        // parse failed.
        ASSERT_TRUE(choice.wiring) << choice.error;
        const Wiring& wiring = *choice.wiring;
        EXPECT_EQ(wiring.name, c.name);
        EXPECT_EQ(wiring.PinOf(ModuleLine::E), c.e);
        EXPECT_EQ(wiring.PinOf(ModuleLine::RS), c.rs);
        EXPECT_EQ(wiring.PinOf(ModuleLine::RW), c.rw);
        EXPECT_EQ(wiring.PinOf(ModuleLine::E2), c.e2);
        EXPECT_EQ(wiring.PinOf(ModuleLine::D4), c.d4);
        EXPECT_EQ(wiring.PinOf(ModuleLine::D0), c.d0);
        EXPECT_EQ(wiring.FourBit(), !c.d0.has_value());
        // The map reads back as it parses.
        EXPECT_EQ(ParseWiring(wiring.Map()).wiring->pins, wiring.pins);
    }
    // Map folds consecutive data pins into a range and writes a grounded RW as gnd, but leaves a
    // missing E2 out.
    EXPECT_EQ(VeldrinWiring().Map(), "E=1,RS=14,RW=gnd,D=2-9");
}

TEST(Wiring, AMapOfOnesOwnTakesRangesSingleLinesAndGround) {
    // A range may run downwards: 9-2 starts D0 at pin 9 and ends with D7 at pin 2.
    const WiringChoice reversed = ParseWiring("RS=14,E=1,D=9-2,RW=gnd");
    ASSERT_TRUE(reversed.wiring) << reversed.error;
    EXPECT_EQ(reversed.wiring->name, "custom");
    EXPECT_EQ(reversed.wiring->PinOf(ModuleLine::D0), 9);
    EXPECT_EQ(reversed.wiring->PinOf(ModuleLine::D7), 2);

    // Control pins by their printer signals' names, as other programs' cables
    // name them.
    const WiringChoice named = ParseWiring("E=STROBE,RS=AUTOFD,RW=INIT,E2=SLCTIN,D=2-9");
    ASSERT_TRUE(named.wiring) << named.error;
    // The names come back as pin numbers, and in Map's own order: E2 stood before D in the input
    // and is written last.
    EXPECT_EQ(named.wiring->Map(), "E=1,RS=14,RW=16,D=2-9,E2=17");
    EXPECT_EQ(ParseWiring("E=STROBE,RS=AUTOFD,RW=GND,D=2-9").wiring->pins, VeldrinWiring().pins);

    // RW is not given here and reads back as gnd, so a map may leave it out. Pins 14, 3, 4, 5 form
    // no run, so each data line is written singly.
    EXPECT_EQ(ParseWiring("E=SLCTIN,RS=INIT,D4=AUTOFD,D5=3,D6=4,D7=5").wiring->Map(),
              "E=17,RS=16,RW=gnd,D4=14,D5=3,D6=4,D7=5");

    // No D0-D3 makes this a 4-bit cable. The falling pins 9, 8, 7, 6 are written line by line, not
    // as a range.
    const WiringChoice single = ParseWiring("E=17,RS=16,RW=1,D4=9,D5=8,D6=7,D7=6,E2=14");
    ASSERT_TRUE(single.wiring) << single.error;
    EXPECT_TRUE(single.wiring->FourBit());
    EXPECT_EQ(single.wiring->Map(), "E=17,RS=16,RW=1,D4=9,D5=8,D6=7,D7=6,E2=14");
}

TEST(Wiring, MistakesGiveOneLineThatNamesThem) {
    struct Case {
        std::string map;
        // A part of the message that must be found in it; the words around it are free to change.
        std::string names;
    };
    // A range of four pins fills D4-D7, so D=2-5 with D0=6 leaves D1 as the first line without a
    // pin. D=2-8 is seven pins and fits neither width. Signal names count in capitals only, and a
    // clash is told by number even when one side was written as a name: AUTOFD is pin 14.
    const Case cases[] = {
        {"parallel", "'parallel' is no wiring; name one of veldrin, winamp, lcdtime, 4bit"},
        {"E=1,RS=14,D=2-9,RW=14", "pin 14 carries both RS and RW"},
        {"E=1,RS=14,D=2-9,X=3", "'X' is no module line"},
        {"E=1,RS=14,D=2-8", "D=2-8 is no range of 8 pins (D0-D7) or 4 pins (D4-D7)"},
        {"E=1,RS=14,D=2-5,D0=6", "D1 needs a pin"}, // D1-D3 missing
        {"E=1,RS=14", "D4 needs a pin"},
        {"RS=14,D=2-9", "E needs a pin"},
        {"E=gnd,RS=14,D=2-9", "E needs a pin"},
        {"E=1,RS=14,D=2-9,E=17", "E is given twice"},
        {"E=1,RS=20,D=2-9", "pin 20 for RS is a ground pin; write RS=gnd"},
        {"E=1,RS=14,D=2-9,RW=26", "'26' for RW is neither a pin 1-17, nor STROBE"},
        {"E=strobe,RS=14,D=2-9", "'strobe' for E is neither a pin 1-17, nor STROBE"},
        {"E=STROBE,RS=14,D=2-9,RW=AUTOFD", "pin 14 carries both RS and RW"},
        {"E=11,RS=14,D=2-9", "pin 11 for E is one of the port's inputs"},
        {"E=1,RS=14,D=2-9,junk", "'junk' is no LINE=PIN pair"},
    };
    for (const Case& c : cases) {
        const WiringChoice choice = ParseWiring(c.map);
        EXPECT_FALSE(choice.wiring) << c.map;
        EXPECT_NE(choice.error.find(c.names), std::string::npos) << c.map << ": " << choice.error;
        EXPECT_EQ(choice.error.find('\n'), std::string::npos) << choice.error;
    }
}

} // namespace
} // namespace veldrin
