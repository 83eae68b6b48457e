// The cable in the module: the pin trace of the lines it wires, and the
// advice for a program made for another cable.
#include "module/PinTrace.h"

#include "tests/module/ProgramBus.h"

#include "driver/WiringPresets.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace veldrin::module {
namespace {

TEST(Wiring, TheTraceCarriesRwAndEveryEnableWhereTheCableHasThem) {
    ModuleOptions options;
    options.wiring = *ParseWiring("winamp").wiring;
    fixture::ProgramBus bus(options);
    std::ostringstream vcd;
    bus.Module().StartTrace(vcd);
    bus.Set(1'000, {false, true, Register::Data, BusDirection::Read, 0});
    bus.Module().StopTrace();

    const std::string text = vcd.str();
    EXPECT_NE(text.find("$var wire 1 e E $end\n$var wire 1 r RS $end\n$var wire 1 w RW $end\n"
                        "$var wire 1 f E2 $end\n"),
              std::string::npos)
        << text;
    // E2 (pin 17), RS (pin 16) and R/W (pin 14) rise at once.
    EXPECT_NE(text.find("#1000\n1r\n1w\n1f\n"), std::string::npos) << text;
}

// A program made for Veldrin's cable, as the test programs of the virtual
// port write it: the control register's rest, the byte, E up for 1 us, E
// down, then the instruction's time.
void VeldrinProgram(TimedPort& port, const std::string& text) {
    std::int64_t t = fixture::ProgramBus::ReadyNs;
    const auto send = [&port, &t](bool data, std::uint8_t byte, std::int64_t runNs) {
        const std::uint8_t rest = data ? ControlDataRest : ControlInstructionRest;
        port.Write(PortRegister::Control, rest, t);
        port.Write(PortRegister::Data, byte, t);
        port.Write(PortRegister::Control, data ? ControlDataPulse : ControlInstructionPulse,
                   t + 1'000);
        port.Write(PortRegister::Control, rest, t + 2'000);
        t += 2'000 + runNs;
    };
    for (const std::uint8_t instruction : {0x38, 0x38, 0x0C, 0x01, 0x06}) {
        send(false, instruction, 2'000'000);
    }
    for (const char character : text) {
        send(true, static_cast<std::uint8_t>(character), 50'000);
    }
}

// A program made for the 4bit cable, which drives the data register alone:
// D4-D7 on bits 0-3, RS on bit 4, E on bit 6.
void FourBitProgram(TimedPort& port, const std::string& text) {
    std::int64_t t = fixture::ProgramBus::ReadyNs;
    const auto nibble = [&port, &t](bool data, std::uint8_t half) {
        const auto lines = static_cast<std::uint8_t>(half | (data ? 0x10 : 0x00));
        port.Write(PortRegister::Data, lines, t);
        port.Write(PortRegister::Data, static_cast<std::uint8_t>(lines | 0x40), t + 1'000);
        port.Write(PortRegister::Data, lines, t + 2'000);
        t += 50'000;
    };
    for (const std::uint8_t half : {0x3, 0x3, 0x3, 0x2}) {
        nibble(false, half);
    }
    for (const char character : text) {
        nibble(true, static_cast<std::uint8_t>(character >> 4));
        nibble(true, static_cast<std::uint8_t>(character & 0x0F));
    }
}

TEST(CableAdvice, AProgramOnAnotherCableGetsOneLineNamingThePresets) {
    struct Case {
        std::string cable;
        void (*program)(TimedPort&, const std::string&);
        std::optional<std::string> advice;
        std::string text = "Hello, cable";
    };
    const Case cases[] = {
        {"veldrin", VeldrinProgram, std::nullopt},
        {"4bit", FourBitProgram, std::nullopt},
        // RS on pin 16 is high in every control value of Veldrin's cable.
        {"winamp", VeldrinProgram,
         "none of 5 write cycles on this cable (winamp: E=1,RS=16,RW=14,D=2-9,E2=17) had RS "
         "low, so the controller took no instruction: the program may be made for another; try "
         "--wiring veldrin, lcdtime or 4bit, or a map of its pins"},
        // E on pin 1 never moves when only the data register is written.
        {"veldrin", FourBitProgram,
         "the port's pins changed 32 times but E never rose on this cable (veldrin: "
         "E=1,RS=14,RW=gnd,D=2-9): the program may be made for another; try --wiring winamp, "
         "lcdtime or 4bit, or a map of its pins"},
        // E on data bit 6, which each letter sets and each space clears, falls
        // in the very writes that move D4-D7 (bits 0-3).
        {"4bit", VeldrinProgram,
         "16 of 16 write cycles on this cable (4bit: E=8,RS=6,RW=gnd,D=2-5,E2=9) moved a line "
         "against E's edges, as when E shares a register with the lines it strobes: the program "
         "may be made for another; try --wiring veldrin, winamp or lcdtime, or a map of its "
         "pins",
         "a b c d e f g h i j k l m n o p q r"},
    };
    for (const Case& c : cases) {
        fixture::ProgramBus bus(fixture::ModuleOn(c.cable));
        c.program(bus.Port(), c.text);
        EXPECT_EQ(bus.Module().CableAdvice(), c.advice) << c.cable;
    }
}

} // namespace
} // namespace veldrin::module
