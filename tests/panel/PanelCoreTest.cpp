// The panel's behaviour without a window: the load's steps, the operation of
// each button, and the end of a run by failure or by closing.
#include "tests/support/ButtonOperations.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/TestRig.h"

#include "driver/WiringPresets.h"
#include "panel/core/PanelCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace veldrin::testing {
namespace {

// Runs a PanelCore against a recording port and compares the writes it made with a Transcript of
// those expected. The core is built on the rig's port and counter; its messages land in `reported`
// and the text of its load in `box`. Load() also empties the recording, so a test that calls it
// sees only the writes of the operation that follows. Tests of failing and stopping hook into the
// port with FailWith, which gets the number of writes already made before each new one.
struct CoreUnderTest : TestRig {
    // Declared before `core`, whose callback appends to it, so it is built first and destroyed
    // last.
    std::vector<std::string> reported;
    panel::PanelCore core{port, counter,
                          [this](const std::string& message) { reported.push_back(message); },
                          Clock(), Windows1252()};
    std::u32string box;

    void Load() {
        core.Load([this](std::u32string_view text) { box = text; });
        port.Clear();
    }
};

// Calls the core's own load and not the fixture's Load(), which would throw away the very writes
// compared here.
TEST(PanelCore, LoadFillsTheBoxBeforeTheFirstWriteThenInitialises) {
    CoreUnderTest panel;
    // Starts at 1 so that a load that never fills the box fails the check for 0.
    std::size_t writesWhenFilled = 1;
    Transcript expected = panel.Expect();

    panel.core.Load([&](std::u32string_view text) {
        panel.box = text;
        // Counted inside the callback, as only there can one see that the box was filled before
        // any write.
        writesWhenFilled = panel.port.Writes().size();
    });

    EXPECT_EQ(panel.box, U"Send this data.");
    EXPECT_EQ(writesWhenFilled, 0u);
    EXPECT_EQ(panel.core.Driver().CounterFrequency, 1'000'000);
    ExpectWritten(panel, expected.InitializeDisplay());
    EXPECT_TRUE(panel.reported.empty());
}

// What a window does on a click of `button`, the box holding what the load put there.
void Click(CoreUnderTest& panel, std::string_view button) {
    panel::PanelCore& core = panel.core;
    const std::map<std::string_view, std::function<void()>> handlers{
        {"TimeDate", [&] { core.TimeDate(); }},  {"Initialize", [&] { core.Initialize(); }},
        {"Send", [&] { core.Send(panel.box); }}, {"NewLine", [&] { core.NewLine(); }},
        {"Clear", [&] { core.Clear(); }},        {"Home", [&] { core.Home(); }},
    };
    // at() throws for a name with no handler, so a button added to ButtonOperations alone fails
    // the test instead of passing unseen. The handlers may capture by reference because they run
    // before this function returns.
    handlers.at(button)();
}

TEST(PanelCore, EachButtonRunsItsOperation) {
    for (const ButtonOperation& operation : ButtonOperations) {
        SCOPED_TRACE(operation.button);
        // A new panel for each button, so that no operation starts from the display state another
        // has left.
        CoreUnderTest panel;
        panel.Load();
        Transcript expected = panel.Expect();
        Click(panel, operation.button);
        operation.writes(expected);
        ExpectWritten(panel, expected);
        EXPECT_TRUE(panel.reported.empty());
    }
}

TEST(PanelCore, UnloadParksThePort) {
    CoreUnderTest panel;
    panel.Load();
    Transcript expected = panel.Expect();
    panel.core.Unload();
    ExpectWritten(panel, expected.ParkPort());
    EXPECT_TRUE(panel.reported.empty());
}

TEST(PanelCore, AfterTheParkingNothingWritesThePortAgain) {
    CoreUnderTest panel;
    panel.Load();
    panel.core.Unload();
    // Drops the parking's own writes; anything recorded from here on came after the end.
    panel.port.Clear();

    panel.core.Send(U"late");
    panel.core.Initialize();
    panel.core.TimeDate();
    // A second Unload is among the late calls: it must not park the port again.
    panel.core.Unload();

    EXPECT_TRUE(panel.port.Writes().empty());
    EXPECT_TRUE(panel.core.Ended());
    EXPECT_FALSE(panel.core.Failed());
}

TEST(PanelCore, AFailureIsReportedOnceAndLeavesThePortAsItWas) {
    CoreUnderTest panel;
    panel.Load();
    panel.port.FailWith([](std::size_t made) {
        // The writes with 0 and 1 made before them pass and the third throws, so Home fails
        // partway with 2 writes recorded.
        if (made >= 2) {
            throw std::runtime_error("Cannot write /dev/parport0: the port went away.");
        }
    });

    panel.core.Home();
    panel.core.Clear();
    // The port works again before Unload. If the core still tried to park after a failure, those
    // writes would now be recorded and the count of 2 would not hold.
    panel.port.FailWith({});
    panel.core.Unload();

    EXPECT_EQ(panel.port.Writes().size(), 2u);
    ASSERT_EQ(panel.reported.size(), 1u);
    EXPECT_EQ(panel.reported.front(),
              "Veldrin stopped while sending the cursor home.\n\n"
              "Cannot write /dev/parport0: the port went away.\n\n"
              "The program ends now and leaves the display and the port lines as they are.");
    EXPECT_TRUE(panel.core.Failed());
}

TEST(PanelCore, AStopBeforeTheFirstWriteWritesAndParksNothing) {
    CoreUnderTest panel;
    int stopped = 0;
    // The stop already holds when the load begins, so there is no operation to finish and no line
    // to put to rest.
    panel.core.StopWhen([] { return true; });
    panel.core.SetStopped([&stopped] { ++stopped; });

    panel.core.Load([&panel](std::u32string_view text) { panel.box = text; });
    panel.core.Send(U"queued");
    panel.core.Unload();

    EXPECT_TRUE(panel.port.Writes().empty());
    // Three calls meet the stop, yet the callback runs once.
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(panel.core.Ended());
    EXPECT_FALSE(panel.core.Failed());
    EXPECT_TRUE(panel.reported.empty());
}

TEST(PanelCore, AStopEndsTheOperationWithELowParksAndRunsNoQueuedClick) {
    CoreUnderTest panel;
    panel.Load();
    bool closing = false;
    int stopped = 0;
    panel.core.StopWhen([&closing] { return closing; });
    panel.core.SetStopped([&stopped] { ++stopped; });
    // The signal comes while E is high in the strobe of Send's second character.
    panel.port.FailWith([&closing](std::size_t made) { closing = closing || made == 10; });
    Transcript expected = panel.Expect();

    // 'c' is never written, the Clear after it does not run, and Unload adds no second parking.
    panel.core.Send(U"abc");
    panel.core.Clear();
    panel.core.Unload();

    // The character's strobe ends, then the lines are parked.
    expected.ClearDisplay().Character('a').Character('b').ParkPort();
    EXPECT_EQ(panel.port.Writes(), expected.Writes());
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(panel.reported.empty());
}

// On the 4bit cable E is data bit 6: a stop that comes while E is high there
// lets the fall through before the operation ends.
TEST(PanelCore, AStopWaitsForTheFallOfEWhereverTheCablePutsIt) {
    constexpr std::uint8_t fourBitE = 0x40;
    const auto sendOnFourBitCable = [](CoreUnderTest& panel) {
        // The cable is set before the load, so that the initialisation already uses it.
        panel.core.Driver().UseCable(*ParseWiring("4bit").wiring);
        panel.Load();
        panel.core.Send(U"abc");
    };
    // Where E rises in the first nibble of Send's second character.
    CoreUnderTest free;
    // A first run without a stop, only to find the index of the write at which to stop the second.
    sendOnFourBitCable(free);
    std::size_t rise = 0;
    for (int rises = 0; rises < 1 + 2 + 3 && rise < free.port.Writes().size(); ++rise) {
        const PortWrite& write = free.port.Writes()[rise];
        // Counts the data writes that have E set; the loop ends after the sixth, or at the end of
        // the recording.
        rises += write.port == DataPort && (write.value & fourBitE) != 0 ? 1 : 0;
    }
    // The loop's last step went one past the write it had counted.
    --rise;

    CoreUnderTest panel;
    panel.core.Driver().UseCable(*ParseWiring("4bit").wiring);
    panel.Load();
    bool closing = false;
    panel.core.StopWhen([&closing] { return closing; });
    // The signal comes as E rises.
    panel.port.FailWith([&](std::size_t made) { closing = closing || made == rise; });
    // `made` equals `rise` just before the write at that index, so the stop is seen with E going
    // high.
    panel.core.Send(U"abc");

    const auto& writes = panel.port.Writes();
    // Up to and including the rise there are rise + 1 writes; the fall and the two of the parking
    // make rise + 4. The ASSERT also keeps the indexes below within the recording.
    ASSERT_EQ(writes.size(), rise + 4);
    EXPECT_EQ(writes[rise].value & fourBitE, fourBitE);
    EXPECT_EQ(writes[rise + 1].value & fourBitE, 0); // E falls
    EXPECT_EQ(writes[rise + 2].value, 0x00);         // the parking
    EXPECT_EQ(writes[rise + 3].value, ControlPark);
}

} // namespace
} // namespace veldrin::testing
