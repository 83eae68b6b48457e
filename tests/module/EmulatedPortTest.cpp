// The port side: register values to connector pins and bus lines, and the
// time stamp of each write.
#include "tests/support/VirtualCounter.h"

#include "module/EmulatedPort.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace veldrin::module {
namespace {

using veldrin::testing::VirtualCounter;

struct Seen {
    std::int64_t timeNs;
    PinLevels pins;
};

// Keeps each notification in order, so seen.back() is the latest write and an empty list means the
// port has told its listener nothing.
class RecordingListener : public PinListener {
public:
    void OnPins(std::int64_t timeNs, PinLevels pins) override { seen.push_back({timeNs, pins}); }
    std::vector<Seen> seen;
};

TEST(EmulatedPort, PowersUpWithEveryPinLow) {
    VirtualCounter counter;
    RecordingListener listener;
    const EmulatedPort port(counter, listener);
    // All pins low is not the same as a control value of zero: the inverted bits of 0x00 would
    // raise pins 1, 14 and 17, as the next test shows.
    EXPECT_EQ(port.Pins(), (PinLevels{0x00, 0x00}));
    // Creating the port does not call the listener; only writes do.
    EXPECT_TRUE(listener.seen.empty());
}

// In each row E follows pin 1 and the register select follows pin 14, high meaning data. Only bit
// 2, on pin 16, goes out uninverted, so a control value of 0x00 raises E. A change to the control
// constants has to keep these levels.
TEST(EmulatedPort, ControlValuesDrivePinsWithBitsZeroOneAndThreeInverted) {
    struct Case {
        std::uint8_t control;
        bool pin1, pin14, pin16, pin17;
        bool enable;
        Register registerSelect;
    };
    constexpr Register I = Register::Instruction;
    constexpr Register D = Register::Data;
    const Case cases[] = {
        {ControlInstructionRest, false, false, true, false, false, I},
        {ControlInstructionPulse, true, false, true, false, true, I},
        {ControlDataRest, false, true, true, false, false, D},
        {ControlDataPulse, true, true, true, false, true, D},
        {ControlPark, false, false, false, false, false, I},
        {0x00, true, true, false, true, true, D},
        {0xF0, true, true, false, true, true, D}, // bits 4-7 reach no pin
    };
    VirtualCounter counter;
    RecordingListener listener;
    EmulatedPort port(counter, listener);
    for (const Case& c : cases) {
        port.PortOut(ControlPort, c.control);
        const PinLevels pins = listener.seen.back().pins;
        // Widened to int, because a std::uint8_t would print as a character and not as a number.
        SCOPED_TRACE(int{c.control});
        EXPECT_EQ(pins.Pin1(), c.pin1);
        EXPECT_EQ(pins.Pin14(), c.pin14);
        EXPECT_EQ(pins.Pin16(), c.pin16);
        EXPECT_EQ(pins.Pin17(), c.pin17);
        EXPECT_EQ(LinesFor(pins).enable, c.enable);
        EXPECT_EQ(LinesFor(pins).registerSelect, c.registerSelect);
    }
}

TEST(EmulatedPort, DataRegisterDrivesD0ToD7Unchanged) {
    VirtualCounter counter;
    RecordingListener listener;
    EmulatedPort port(counter, listener);
    // Sets the strobes first: the data write after it must leave RS high and E low, so the
    // expected lines combine both writes.
    port.PortOut(ControlPort, ControlDataRest);
    // 0xA5 mixes ones and zeros, so an inverted data line would show; with all eight inverted it
    // would read 0x5A.
    port.PortOut(DataPort, 0xA5);
    EXPECT_EQ(LinesFor(listener.seen.back().pins), (BusLines{false, Register::Data, 0xA5}));
    EXPECT_EQ(port.DataRegister(), 0xA5);
    EXPECT_EQ(port.ControlRegister(), ControlDataRest);
}

// The stamp is the ticks since creation times 1,000,000,000, divided by the frequency. From 1,000
// to 1,250 at 1 MHz is 250 ticks, or 250,000 ns. Four ticks at 3 Hz are one and a third seconds,
// cut to 1,333,333,333 ns. The last case starts so high that scaling the raw tick would overflow
// 64 bits, so the start has to be subtracted first.
TEST(EmulatedPort, StampsWritesInNanosecondsSinceCreation) {
    struct Case {
        std::int64_t frequency, start, tick, expectedNs;
    };
    for (const Case c : {Case{1'000'000, 1'000, 1'250, 250'000},
                         Case{1'000'000'000, 7, 1'007, 1'000}, Case{3, 0, 4, 1'333'333'333},
                         Case{10'000'000, 5'000'000'000'000'000, 5'000'000'000'000'100, 10'000}}) {
        VirtualCounter counter(c.frequency, 0, c.start);
        RecordingListener listener;
        EmulatedPort port(counter, listener);
        // The port was created with the counter at start, so moving it now makes the write come
        // exactly tick minus start later.
        counter.Set(c.tick);
        port.PortOut(DataPort, 0);
        EXPECT_EQ(listener.seen.back().timeNs, c.expectedNs) << c.frequency;
        EXPECT_EQ(port.LastWriteNs(), c.expectedNs);
    }
}

TEST(EmulatedPort, RefusesAnAddressOutsideItsTwoRegisters) {
    VirtualCounter counter;
    RecordingListener listener;
    EmulatedPort port(counter, listener);
    try {
        // One past the data register, and neither of the two addresses the port accepts for
        // writing.
        port.PortOut(0x379, 0x00);
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& error) {
        // The message has to give both the refused address and the data port's, so that a wrong
        // base address can be told from the text.
        EXPECT_NE(std::string(error.what()).find("0x379"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("0x378"), std::string::npos) << error.what();
    }
    // A refused write must not reach the listener, or the module would see pins that were never
    // driven.
    EXPECT_TRUE(listener.seen.empty());
}

// Ticks at a frequency of zero cannot be turned into nanoseconds, so the constructor throws and no
// write ever gets that far.
TEST(EmulatedPort, RefusesACounterWithoutAPositiveFrequency) {
    VirtualCounter counter(0);
    RecordingListener listener;
    EXPECT_THROW(EmulatedPort(counter, listener), std::invalid_argument);
}

} // namespace
} // namespace veldrin::module
