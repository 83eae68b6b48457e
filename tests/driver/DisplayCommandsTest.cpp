/*
 * Checks the display operations built on the driver's byte writes: the greeting, clear, home, line
 * two, and the time and date screen. Each comparison takes a transcript from the fixture before
 * the operation runs, fills it with the expected writes and waits, and then compares it with what
 * the port recorded. Ticks matter as much as values, and a wait of n us shows as n + 1 ticks
 * because its start reading takes one. The last test leaves transcripts aside and scans a mixed
 * run of operations for the enable line.
 */
#include "tests/support/DriverFixture.h"

#include <gtest/gtest.h>

namespace veldrin::testing {
namespace {

class DisplayCommands : public ::testing::Test {
protected:
    DriverFixture fixture;
};

TEST_F(DisplayCommands, InitializeDisplayPowersUpSetsModesAndGreets) {
    Transcript expected = fixture.Expect();
    fixture.driver.InitializeDisplay();
    expected.Control(ControlPark)
        .Wait(25000)
        .Control(ControlInstructionRest)
        .Wait(25000)
        .Instruction(0x38)
        .Instruction(0x0E)
        .Instruction(0x06)
        .Instruction(0x01)
        .Wait(1640)
        .Text(U"LCD")
        .Instruction(0xC0)
        .Text(U"Initialized");
    ExpectWritten(fixture, expected);
    EXPECT_EQ(fixture.driver.PendingText, U"Initialized");
    // The last character ends with enable low and register select still at data, followed by a 40
    // us wait, which is 41 ticks before the end.
    EXPECT_EQ(fixture.port.Writes().back(),
              (PortWrite{ControlPort, ControlDataRest, expected.EndTick() - 41}));
}

TEST_F(DisplayCommands, RepeatedInitializeLeavesTheDataRegisterAloneUntilFunctionSet) {
    fixture.driver.InitializeDisplay();
    fixture.driver.InitializeDisplay();
    // The first DataPort write of the second run is the function set: the
    // data register keeps the last character until then.
    const auto& writes = fixture.port.Writes();
    // Halving finds the start of the second run only because both runs make the same number of
    // writes; a write made in just one of them would shift every index below.
    const std::size_t perRun = writes.size() / 2;
    EXPECT_EQ(writes[perRun].port, ControlPort);
    EXPECT_EQ(writes[perRun].value, ControlPark);
    EXPECT_EQ(writes[perRun + 1].value, ControlInstructionRest);
    EXPECT_EQ(writes[perRun + 2], (PortWrite{DataPort, 0x38, writes[perRun + 1].tick + 25001}));
}

TEST_F(DisplayCommands, EachCommandWritesItsInstructionAndItsWait) {
    struct Case {
        const char* name;
        void (DisplayDriver::*operation)();
        std::uint8_t instruction;
        // 0 means that no wait follows at all. That differs from a wait of 0 us, which still takes
        // two counter readings.
        std::int32_t settleUs;
    };
    const Case cases[] = {
        {"ClearDisplay", &DisplayDriver::ClearDisplay, 0x01, 1640},
        {"ReturnHome", &DisplayDriver::ReturnHome, 0x02, 1640},
        {"MoveToLineTwo", &DisplayDriver::MoveToLineTwo, 0xC0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the transcript is taken anew for each and covers only
        // that operation.
        Transcript expected = fixture.Expect();
        (fixture.driver.*c.operation)();
        expected.Instruction(c.instruction);
        if (c.settleUs > 0) {
            expected.Wait(c.settleUs);
        }
        ExpectWritten(fixture, expected);
    }
}

TEST_F(DisplayCommands, ShowTimeAndDateClearsThenWritesTimeOnLineOneAndDateOnLineTwo) {
    Transcript expected = fixture.Expect();
    fixture.driver.ShowTimeAndDate();
    expected.Instruction(0x01)
        .Wait(1640)
        .Text(U"Time 14:05:09")
        .Instruction(0xC0)
        .Text(U"Date 22.12.2026");
    ExpectWritten(fixture, expected);
    EXPECT_EQ(fixture.driver.PendingText, U"Date 22.12.2026");
}

TEST_F(DisplayCommands, ShowTimeAndDateReadsTheTimeAfterClearingAndTheDateAfterLineTwo) {
    // Midnight falls between the two readings: line two shows the new day
    // under the old day's time.
    fixture.clock.time = U"23:59:59";
    fixture.clock.date = U"21.12.2026";
    std::vector<std::size_t> writesBeforeReading;
    // The hook moves the clock past midnight during the time reading, yet line one is expected to
    // show 23:59:59: that reading must return the value from before the change, and only the later
    // date reading sees the new day.
    fixture.clock.onRead = [this, &writesBeforeReading](ClockRead which) {
        writesBeforeReading.push_back(fixture.port.Writes().size());
        if (which == ClockRead::TimeOfDay) {
            fixture.clock.time = U"00:00:00";
            fixture.clock.date = U"22.12.2026";
        }
    };
    Transcript expected = fixture.Expect();
    fixture.driver.ShowTimeAndDate();
    expected.Instruction(0x01)
        .Wait(1640)
        .Text(U"Time 23:59:59")
        .Instruction(0xC0)
        .Text(U"Date 22.12.2026");
    ExpectWritten(fixture, expected);

    EXPECT_EQ(fixture.clock.readings, (std::vector{ClockRead::TimeOfDay, ClockRead::Date}));
    // The time after the clear's four writes; the date after line one's 13
    // characters and the move to line two, four writes each.
    EXPECT_EQ(writesBeforeReading, (std::vector<std::size_t>{4, 4 + 13 * 4 + 4}));
}

// Enable is low while bit 0 of the control value is set, so a pulse value has to be followed by
// the same value with that bit set: 0x0E by 0x0F, 0x0C by 0x0D. Looking at the very next write of
// either port also rules out a data change while enable is high.
TEST_F(DisplayCommands, EnableIsNeverLeftHighAcrossAnyOperation) {
    fixture.driver.InitializeDisplay();
    fixture.driver.PendingText = std::u32string(1, U'x');
    fixture.driver.WriteText();
    fixture.driver.ShowTimeAndDate();
    fixture.driver.ReturnHome();
    fixture.driver.ParkPort();
    const auto& writes = fixture.port.Writes();
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].port != ControlPort) {
            continue;
        }
        if (writes[i].value == ControlInstructionPulse || writes[i].value == ControlDataPulse) {
            // Stops the test if a pulse is the last write, which would leave enable high and put
            // the next index out of range.
            ASSERT_LT(i + 1, writes.size());
            EXPECT_EQ(writes[i + 1].port, ControlPort);
            EXPECT_EQ(writes[i + 1].value, writes[i].value | 0x01) << "write " << i;
            // The 40 us pulse plus its start reading.
            EXPECT_EQ(writes[i + 1].tick - writes[i].tick, 41) << "write " << i;
        } else {
            const std::uint8_t value = writes[i].value;
            EXPECT_TRUE(value == ControlInstructionRest || value == ControlDataRest ||
                        value == ControlPark)
                << "write " << i << " 0x" << std::hex << int{value};
        }
    }
}

} // namespace
} // namespace veldrin::testing
