// The driver's writes composed from the cable: the same strobes on every
// 8-bit cable with each line where the cable puts it, the 4-bit bus in
// nibbles with the datasheet's initialisation, and reads of the busy flag
// where R/W is wired.
#include "tests/support/DriverFixture.h"
#include "tests/support/ScriptedPortReader.h"

#include "driver/WiringPresets.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrin::testing {
namespace {

Wiring Cable(const std::string& map) {
    const WiringChoice choice = ParseWiring(map);
    if (!choice.wiring) {
        ADD_FAILURE() << map << ": " << choice.error;
        return VeldrinWiring();
    }
    return *choice.wiring;
}

// One E cycle of the strobe on an 8-bit cable whose strobe lines all lie on
// the control register.
Transcript& Cycle(Transcript& expected, std::uint8_t data, std::uint8_t rest, std::uint8_t pulse) {
    return expected.Data(data)
        .Wait(40)
        .Control(rest)
        .Wait(40)
        .Control(pulse)
        .Wait(40)
        .Control(rest)
        .Wait(40);
}

struct EightBitCase {
    std::string map;
    std::uint8_t instructionRest, instructionPulse, dataRest, dataPulse;
    std::uint8_t dataOf0x38, dataOfA; // the data register for 0x38 and 'A'
};

TEST(CableBus, EachEightBitCableStrobesItsOwnPinsWithTheSameWaits) {
    const EightBitCase cases[] = {
        {"veldrin", 0x0F, 0x0E, 0x0D, 0x0C, 0x38, 0x41},
        // E pin 1, RS pin 16 (not inverted), R/W pin 14 held low, E2 pin 17 low.
        {"winamp", 0x0B, 0x0A, 0x0F, 0x0E, 0x38, 0x41},
        // E pin 16, RS pin 1, R/W pin 14; pin 17 low.
        {"lcdtime", 0x0B, 0x0F, 0x0A, 0x0E, 0x38, 0x41},
        // E pin 17, RS pin 1, R/W pin 14, pin 16 high; D0 on pin 9 down to D7 on pin 2.
        {"E=SLCTIN,RS=STROBE,RW=AUTOFD,D=9-2", 0x0F, 0x07, 0x0E, 0x06, 0x1C, 0x82},
    };
    for (const EightBitCase& c : cases) {
        SCOPED_TRACE(c.map);
        DriverFixture fixture;
        fixture.driver.UseCable(Cable(c.map));
        Transcript expected = fixture.Expect();
        fixture.driver.WriteInstruction(0x38);
        fixture.driver.WriteDataByte('A');
        fixture.driver.ParkPort();
        Cycle(expected, c.dataOf0x38, c.instructionRest, c.instructionPulse);
        Cycle(expected, c.dataOfA, c.dataRest, c.dataPulse).Data(0x00).Control(ControlPark);
        ExpectWritten(fixture, expected);
    }
}

// On the 4bit cable D4-D7 are pins 2-5 (data bits 0-3), RS pin 6 (bit 4), E
// pin 8 (bit 6), E2 pin 9 (bit 7): every line on the data register.
constexpr std::uint8_t FourBitRs = 0x10;
constexpr std::uint8_t FourBitE = 0x40;

// One E cycle on the 4bit cable: the nibble, RS, E up and down, with the
// waits before E rises, while it is high and after it falls.
Transcript& Nibble(Transcript& expected, std::uint8_t nibble, std::uint8_t rsBefore,
                   std::uint8_t rs, std::int32_t setUpUs, std::int32_t pulseUs,
                   std::int32_t afterUs) {
    return expected.Data(nibble | rsBefore)
        .Wait(setUpUs)
        .Data(nibble | rs)
        .Wait(setUpUs)
        .Data(nibble | rs | FourBitE)
        .Wait(pulseUs)
        .Data(nibble | rs)
        .Wait(afterUs);
}

// A byte: the strobe's waits before the high nibble and after the low one,
// the halves a few microseconds apart.
Transcript& FourBitByte(Transcript& expected, std::uint8_t byte, std::uint8_t rsBefore,
                        std::uint8_t rs) {
    Nibble(expected, byte >> 4, rsBefore, rs, 40, 1, 1);
    return Nibble(expected, byte & 0x0F, rs, rs, 1, 1, 40);
}

TEST(CableBus, TheFourBitBusSendsEachByteAsTwoNibblesHighFirst) {
    DriverFixture fixture;
    fixture.driver.UseCable(Cable("4bit"));
    Transcript expected = fixture.Expect();
    fixture.driver.WriteInstruction(0x38);
    fixture.driver.WriteDataByte('A');
    fixture.driver.ParkPort();
    FourBitByte(expected, 0x38, 0, 0);
    FourBitByte(expected, 'A', 0, FourBitRs).Data(0x00).Control(ControlPark);
    ExpectWritten(fixture, expected);
}

TEST(CableBus, TheFourBitGreetingStartsWithTheInitialisationByInstruction) {
    DriverFixture fixture;
    fixture.driver.UseCable(Cable("4bit"));
    Transcript expected = fixture.Expect();
    fixture.driver.InitializeDisplay();

    // Power-up: E low on the data register, pin 16 low then high on the control register.
    expected.Data(0x00).Control(0x0B).Wait(25000).Data(0x00).Control(0x0F).Wait(25000);
    // 0x3 three times, 4.1 ms after the first and 100 us after the second, then 0x2.
    Nibble(expected, 0x3, 0, 0, 40, 40, 40).Wait(4100);
    Nibble(expected, 0x3, 0, 0, 40, 40, 40).Wait(100);
    Nibble(expected, 0x3, 0, 0, 40, 40, 40);
    Nibble(expected, 0x2, 0, 0, 40, 40, 40);
    // Function set with DL=0, then the greeting as on the 8-bit bus.
    for (const std::uint8_t instruction : {0x28, 0x0E, 0x06, 0x01}) {
        FourBitByte(expected, instruction, 0, 0);
    }
    expected.Wait(1640);
    std::uint8_t rs = 0;
    for (const char character : std::string("LCD")) {
        FourBitByte(expected, static_cast<std::uint8_t>(character), rs, FourBitRs);
        rs = FourBitRs;
    }
    FourBitByte(expected, 0xC0, FourBitRs, 0);
    rs = 0;
    for (const char character : std::string("Initialized")) {
        FourBitByte(expected, static_cast<std::uint8_t>(character), rs, FourBitRs);
        rs = FourBitRs;
    }
    ExpectWritten(fixture, expected);
}

// The winamp cable's control values for a read of the busy flag: R/W high
// (pin 14), the data lines turned to input (bit 5), E low or high.
constexpr std::uint8_t WinampReadRest = 0x29;
constexpr std::uint8_t WinampReadPulse = 0x28;
constexpr std::uint8_t WinampWriteRest = 0x0B;

struct BusyFixture : DriverFixture {
    explicit BusyFixture(ScriptedPortReader::Answer answer, const std::string& map = "winamp")
        : reader(port, std::move(answer)) {
        driver.UseCable(Cable(map));
        driver.ReadThrough(reader);
        driver.WaitOnBusyFlag();
    }
    ScriptedPortReader reader;
};

TEST(CableBus, WithTheBusyFlagClearWaitsUntilTheFlagFallsInsteadOfItsFixedWaits) {
    // Busy twice, then clear with the address counter at 0.
    BusyFixture fixture(
        [](std::uint16_t, std::size_t reads) -> std::uint8_t { return reads < 2 ? 0x80 : 0x00; });
    Transcript expected = fixture.Expect();
    fixture.driver.ClearDisplay();

    expected.Data(0x01).Wait(40).Control(0x0B).Wait(40).Control(0x0A).Wait(40).Control(0x0B);
    // A reading of the counter, the wait's start; hold, turn the lines, set-up.
    expected.Ticks(1).Wait(1).Control(WinampReadRest).Wait(1);
    // Each cycle after a reading of the counter, its moment.
    for (const std::uint8_t answer : {0x80, 0x80, 0x00}) {
        expected.Ticks(1)
            .Control(WinampReadPulse)
            .Wait(1)
            .Read(DataPort, answer)
            .Control(WinampReadRest)
            .Wait(1);
    }
    // The lines back to output, and no settling wait after Clear.
    expected.Control(WinampWriteRest);
    ExpectWritten(fixture, expected);
}

TEST(CableBus, AFlagThatNeverClearsEndsTheOperationNamingTheLikelyCauses) {
    BusyFixture fixture([](std::uint16_t, std::size_t) -> std::uint8_t { return 0xFF; });
    try {
        fixture.driver.WriteInstruction(0x0E);
        FAIL() << "no error";
    } catch (const BusyFlagStuck& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("10 ms"), std::string::npos) << message;
        EXPECT_NE(message.find("power"), std::string::npos) << message;
        EXPECT_NE(message.find("connector pin 14"), std::string::npos) << message;
        EXPECT_NE(message.find("input"), std::string::npos) << message;
    }
    // Given up about 10 ms in, the data lines driven again.
    EXPECT_GE(fixture.counter.Now(), 10'000);
    EXPECT_LT(fixture.counter.Now(), 10'200);
    EXPECT_EQ(fixture.port.Writes().back().value, WinampWriteRest);
}

TEST(CableBus, AFourBitReadTakesTwoCyclesHighNibbleFirst) {
    // D4-D7 on pins 2-5 (data bits 0-3): D7-D4 read 1010, then 0101.
    BusyFixture fixture(
        [](std::uint16_t, std::size_t reads) -> std::uint8_t { return reads == 0 ? 0x0A : 0x05; },
        "E=1,RS=14,RW=16,D=2-5");
    EXPECT_EQ(fixture.driver.ReadByte(RegisterSelect::Data), 0xA5);
    EXPECT_EQ(fixture.reader.Reads(), 2u);
}

TEST(CableBus, ReadsNeedRwOnAPinAndTheStrobesOnControlPins) {
    struct Case {
        std::string map;
        std::string why;
    };
    const Case cases[] = {
        {"veldrin", "the cable ties R/W to ground"},
        {"4bit", "the cable ties R/W to ground"},
        {"E=8,RS=14,RW=16,D=2-5", "E is on pin 8, a data pin"},
        {"E=1,RS=14,RW=16,D0=17,D1=3,D2=4,D3=5,D=6-9", "D0 is on pin 17, a control pin"},
    };
    for (const Case& c : cases) {
        DriverFixture fixture;
        fixture.driver.UseCable(Cable(c.map));
        ScriptedPortReader reader(fixture.port, [](std::uint16_t, std::size_t) { return 0; });
        try {
            fixture.driver.ReadThrough(reader);
            ADD_FAILURE() << c.map << " reads";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos)
                << c.map << ": " << error.what();
        }
        EXPECT_FALSE(fixture.driver.CanRead());
    }
}

TEST(CableBus, APortThatReadsBackWhatItWasGivenCannotTurnItsDataLines) {
    for (const bool outputOnly : {true, false}) {
        SCOPED_TRACE(outputOnly ? "output only" : "bidirectional");
        DriverFixture fixture;
        ScriptedPortReader reader(fixture.port, [&fixture, outputOnly](std::uint16_t, std::size_t) {
            std::uint8_t latched = 0;
            for (const PortWrite& write : fixture.port.Writes()) {
                latched = write.port == DataPort ? write.value : latched;
            }
            return outputOnly ? latched : std::uint8_t{0xFF}; // pulled up at the module
        });
        fixture.driver.UseCable(Cable("lcdtime"));
        fixture.driver.ReadThrough(reader);
        EXPECT_EQ(fixture.driver.DataLinesTurnToInput(), !outputOnly);

        // Waiting on the busy flag, the greeting stops before its first
        // instruction on such a port.
        fixture.driver.WaitOnBusyFlag();
        if (outputOnly) {
            EXPECT_THROW(fixture.driver.InitializeDisplay(), PortCannotRead);
            EXPECT_EQ(fixture.port.Writes().back().port, ControlPort);
        }
    }
}

} // namespace
} // namespace veldrin::testing
