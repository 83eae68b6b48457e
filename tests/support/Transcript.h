#pragma once

#include "tests/support/RecordingPortWriter.h"

#include "driver/DisplayDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace veldrin::testing {

// The expected port writes of an operation, with the virtual time of each,
// for a VirtualCounter at 1 MHz that advances one tick per reading. A wait of
// N >= 1 microseconds then takes N + 1 readings (the first reading, and one
// for each tick up to the target); a wait of 0 or less takes two.
class Transcript {
public:
    explicit Transcript(std::int64_t startTick = 0) : tick_(startTick) {}

    Transcript& Wait(std::int32_t us) {
        tick_ += us >= 1 ? us + 1 : 2;
        return *this;
    }
    Transcript& Data(std::uint8_t value) { return Write(DataPort, value); }
    Transcript& Control(std::uint8_t value) { return Write(ControlPort, value); }

    Transcript& StrobeInstruction() {
        return Strobe(ControlInstructionRest, ControlInstructionPulse);
    }
    Transcript& StrobeData() { return Strobe(ControlDataRest, ControlDataPulse); }
    Transcript& Instruction(std::uint8_t value) { return Data(value).StrobeInstruction(); }
    Transcript& Character(std::uint8_t value) { return Data(value).StrobeData(); }
    Transcript& Text(const std::u32string& text) {
        for (const char32_t character : text) {
            Character(static_cast<std::uint8_t>(character));
        }
        return *this;
    }

    [[nodiscard]] const std::vector<PortWrite>& Writes() const { return writes_; }
    // The tick the counter shows once the operation, trailing waits included, is done.
    [[nodiscard]] std::int64_t EndTick() const { return tick_; }

    static constexpr std::int32_t StrobeUs = 40;
    static constexpr std::int32_t SettleUs = 1640;
    static constexpr std::int32_t PowerUpUs = 25000;

private:
    Transcript& Write(std::uint16_t port, std::uint8_t value) {
        writes_.push_back({port, value, tick_});
        return *this;
    }
    Transcript& Strobe(std::uint8_t rest, std::uint8_t pulse) {
        return Wait(StrobeUs)
            .Control(rest)
            .Wait(StrobeUs)
            .Control(pulse)
            .Wait(StrobeUs)
            .Control(rest)
            .Wait(StrobeUs);
    }

    std::int64_t tick_;
    std::vector<PortWrite> writes_;
};

// A driver over a recording port and a virtual counter at 1 MHz, one tick per
// reading, with the settings the window gives it at load.
struct DriverFixture {
    VirtualCounter counter{1'000'000, 1};
    RecordingPortWriter port{counter};
    DisplayDriver driver;

    explicit DriverFixture(
        std::unique_ptr<const CharacterSet> characterSet = DisplayDriver::DefaultCharacterSet(),
        std::unique_ptr<const LocalClock> clock = DisplayDriver::DefaultLocalClock())
        : driver(port, counter, std::move(characterSet), std::move(clock)) {
        counter.QueryPerformanceFrequency(&driver.CounterFrequency);
        driver.StrobeDelayUs = Transcript::StrobeUs;
        driver.SettleDelayUs = Transcript::SettleUs;
        driver.PowerUpDelayUs = Transcript::PowerUpUs;
    }

    // Forgets the writes so far and starts the transcript of what the next
    // operation must write, from the virtual time now.
    [[nodiscard]] Transcript Expect() {
        port.Clear();
        return Transcript(counter.Now());
    }
};

// The operation since Expect() wrote exactly the expected transcript, and its
// trailing waits ended on the expected tick.
inline void ExpectWritten(const DriverFixture& fixture, const Transcript& expected) {
    EXPECT_EQ(fixture.port.Writes(), expected.Writes());
    EXPECT_EQ(fixture.counter.Now(), expected.EndTick());
}

} // namespace veldrin::testing
