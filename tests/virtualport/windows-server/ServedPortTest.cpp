#include "virtualport/windows-server/ServedPort.h"

#include "module/EmulatedModule.h"

#include "driver/PortRegisters.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace veldrin::virtualport {
namespace {

// A served module at the start of its run, calls a millisecond apart: far
// more than any bus-timing rule asks.
struct ServedModule {
    PowerOnClock clock;
    module::EmulatedModule module{clock};
    ServedPort port{module, clock};
    std::int64_t tick = 0;

    ServedModule() {
        std::int64_t now = 0;
        clock.QueryPerformanceCounter(&now);
        tick = now;
    }
    PortCall Call(CallKind kind, std::uint16_t address, std::uint32_t value, std::uint8_t width) {
        std::int64_t frequency = 0;
        clock.QueryPerformanceFrequency(&frequency);
        tick += frequency / 1000;
        PortCall call;
        call.kind = kind;
        call.width = width;
        call.port = address;
        call.value = value;
        call.tick = tick;
        return call;
    }
    void Write(std::uint16_t address, std::uint32_t value, std::uint8_t width = 1) {
        port.Write(Call(CallKind::Write, address, value, width));
    }
    std::uint32_t Read(std::uint16_t address, std::uint8_t width = 1) {
        return port.Read(Call(CallKind::Read, address, 0, width));
    }
    // The byte to the data lines, then E high and low with RS at data.
    void Character(std::uint8_t code) {
        Write(DataPort, code);
        Write(ControlPort, ControlDataRest);
        Write(ControlPort, ControlDataPulse);
        Write(ControlPort, ControlDataRest);
    }
};

TEST(ServedPort, WritesReachTheModuleAtTheirCallersTimes) {
    ServedModule served;
    served.tick += 100 * 10'000'000; // well past the power-up time at any frequency
    served.Character('A');
    EXPECT_EQ(served.module.VisibleText(0).substr(0, 1), "A");
    EXPECT_TRUE(served.module.Violations().empty());
}

TEST(ServedPort, ReadsAnswerFromTheRegisters) {
    ServedModule served;
    // At power-up: data low, control parked (bits 6 and 7 read as ones),
    // every status pin open.
    EXPECT_EQ(served.Read(DataPort), 0x00u);
    EXPECT_EQ(served.Read(ControlPort), 0xCBu);
    EXPECT_EQ(served.Read(DataPort + 1), 0x7Fu);
    served.Write(DataPort, 0x5A);
    served.Write(ControlPort, ControlInstructionRest);
    EXPECT_EQ(served.Read(DataPort), 0x5Au);
    EXPECT_EQ(served.Read(ControlPort), 0xCFu);
    // Nothing answers elsewhere.
    EXPECT_EQ(served.Read(0x3BC), 0xFFu);
}

TEST(ServedPort, AWordGoesToConsecutiveAddressesLowestByteFirst) {
    ServedModule served;
    // 0x378 gets 0x41, 0x379 (the status register) takes nothing, 0x37A gets
    // 0x0D, and 0x37B lies outside the module.
    served.Write(DataPort, 0x0B0D0041, 4);
    EXPECT_EQ(served.Read(DataPort), 0x41u);
    EXPECT_EQ(served.Read(ControlPort), 0xCDu);
    EXPECT_EQ(served.Read(DataPort, 2), 0x7F41u);
    const std::string stray = served.port.TakeStrayWrites();
    EXPECT_NE(stray.find("0x379"), std::string::npos) << stray;
    EXPECT_NE(stray.find("0x37B"), std::string::npos) << stray;
    EXPECT_TRUE(served.port.TakeStrayWrites().empty());
}

TEST(ServedPort, EachStrayAddressIsReportedOnce) {
    ServedModule served;
    served.Write(0x2F8, 1);
    served.Write(0x2F8, 2);
    const std::string stray = served.port.TakeStrayWrites();
    EXPECT_NE(stray.find("0x2F8"), std::string::npos) << stray;
    EXPECT_EQ(stray.find("0x2F8"), stray.rfind("0x2F8")) << stray;
    served.Write(0x2F8, 3);
    EXPECT_TRUE(served.port.TakeStrayWrites().empty());
}

} // namespace
} // namespace veldrin::virtualport
