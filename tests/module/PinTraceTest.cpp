// The value change dump of the pins, line by line.
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace veldrin::module {
namespace {

using fixture::ModuleBus;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> Header = {
    "$version Veldrin emulated HD44780 module $end",
    "$timescale 1 ns $end",
    "$scope module emulated_module $end",
    "$scope module bus $end",
    "$var wire 1 e E $end",
    "$var wire 1 r RS $end",
    "$var wire 8 d D [7:0] $end",
    "$var wire 1 d0 D0 $end",
    "$var wire 1 d1 D1 $end",
    "$var wire 1 d2 D2 $end",
    "$var wire 1 d3 D3 $end",
    "$var wire 1 d4 D4 $end",
    "$var wire 1 d5 D5 $end",
    "$var wire 1 d6 D6 $end",
    "$var wire 1 d7 D7 $end",
    "$upscope $end",
    "$scope module controller $end",
    "$var wire 1 b BF $end",
    "$var wire 7 a AC [6:0] $end",
    "$upscope $end",
    "$scope module connector $end",
    "$var wire 1 p pin1 $end",
    "$var wire 1 p2 pin2 $end",
    "$var wire 1 p3 pin3 $end",
    "$var wire 1 p4 pin4 $end",
    "$var wire 1 p5 pin5 $end",
    "$var wire 1 p6 pin6 $end",
    "$var wire 1 p7 pin7 $end",
    "$var wire 1 p8 pin8 $end",
    "$var wire 1 p9 pin9 $end",
    "$var wire 1 q pin14 $end",
    "$var wire 1 s pin16 $end",
    "$var wire 1 t pin17 $end",
    "$upscope $end",
    "$upscope $end",
    "$enddefinitions $end",
};

// The $dumpvars block's lines for the data bus at zero: the vector, D0-D7,
// and after pin 1 the pins 2-9.
const std::vector<std::string> DataZero = {"b00000000 d", "0d0", "0d1", "0d2", "0d3",
                                           "0d4",         "0d5", "0d6", "0d7"};
const std::vector<std::string> DataPinsZero = {"0p2", "0p3", "0p4", "0p5",
                                               "0p6", "0p7", "0p8", "0p9"};
// The $dumpvars block's lines for the controller in its power-on reset: busy,
// address 0.
const std::vector<std::string> ControllerInReset = {"1b", "b0000000 a"};
// The busy flag's fall at the reset's end (15 ms), written when the trace stops.
const std::vector<std::string> ResetEnds = {"#15000000", "0b"};

std::vector<std::string> Concat(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::vector<std::string> WithHeader(std::vector<std::string> body) {
    std::vector<std::string> all = Header;
    all.insert(all.end(), body.begin(), body.end());
    return all;
}

TEST(PinTrace, DumpsOneTimestampPerWriteWithTheValuesThatChanged) {
    ModuleBus bus;
    std::ostringstream vcd;
    bus.Module().StartTrace(vcd);
    bus.At(1'000, DataPort, 'A');                 // 0x41
    bus.At(1'100, ControlPort, ControlDataRest);  // RS high, pin 16 high
    bus.At(1'200, ControlPort, ControlDataPulse); // E high
    bus.At(1'500, ControlPort, ControlDataRest);  // E low
    bus.At(1'600, ControlPort, ControlDataRest);  // nothing changes
    bus.At(1'600, DataPort, 0xFF);                // same nanosecond as the last write
    bus.At(1'600, ControlPort, 0x00);             // pins 1, 14, 17 high, 16 low
    bus.Module().StopTrace();

    EXPECT_EQ(Lines(vcd.str()), WithHeader(Concat({
                                    {"#0", "$dumpvars", "0e", "0r"},
                                    DataZero,
                                    {"0p"},
                                    DataPinsZero,
                                    {"0q", "0s", "0t"},
                                    ControllerInReset,
                                    {"$end"},
                                    // 'A' is 0x41: D0 and D6, pins 2 and 8.
                                    {"#1000", "b01000001 d", "1d0", "1d6", "1p2", "1p8"},
                                    {"#1100", "1r", "1q", "1s"},
                                    {"#1200", "1e", "1p"},
                                    {"#1500", "0e", "0p"},
                                    // 0xFF raises the six lines still low; then the control write
                                    // in the same nanosecond.
                                    {"#1600", "b11111111 d", "1d1", "1d2", "1d3", "1d4", "1d5",
                                     "1d7", "1p3", "1p4", "1p5", "1p6", "1p7", "1p9"},
                                    {"1e", "1p", "0s", "1t"},
                                    ResetEnds,
                                })));
}

TEST(PinTrace, StartsFromTheLevelsOfTheLastWrite) {
    ModuleBus bus;
    bus.At(2'000, ControlPort, ControlInstructionRest);
    std::ostringstream vcd;
    bus.Module().StartTrace(vcd);
    bus.At(3'000, DataPort, 0x01);
    bus.Module().StopTrace();
    bus.At(4'000, DataPort, 0x02); // after the stop: not traced

    EXPECT_EQ(Lines(vcd.str()), WithHeader(Concat({
                                    {"#2000", "$dumpvars", "0e", "0r"},
                                    DataZero,
                                    {"0p"},
                                    DataPinsZero,
                                    {"0q", "1s", "0t"},
                                    ControllerInReset,
                                    {"$end"},
                                    {"#3000", "b00000001 d", "1d0", "1p2"},
                                    ResetEnds,
                                })));
}

TEST(PinTrace, ShowsTheBusyFlagAndTheAddressCounterBesideThePins) {
    // 'A' latched at 20.000500 ms: the busy flag rises with E's fall and
    // falls 37 us later; the address counter reads 1 from tADD (5.556 us at
    // 270 kHz) after that.
    ModuleBus bus;
    std::ostringstream vcd;
    bus.At(ModuleBus::ReadyNs - 1'000, DataPort, 0x00);
    bus.Module().StartTrace(vcd);
    bus.Text("A");
    bus.At(20'040'000, DataPort, 'B'); // within tADD after the busy flag's fall
    bus.Module().StopTrace();

    // What follows the $dumpvars block.
    std::vector<std::string> lines = Lines(vcd.str());
    lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "$end") + 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "#20000000", "b01000001 d", "1d0", "1d6", "1p2", "1p8", //
                         "#20000100", "1r",          "1q",  "1s",                //
                         "#20000200", "1e",          "1p",                       //
                         "#20000500", "0e",          "0p",  "1b",                //
                         "#20037500", "0b",                                      //
                         "#20040000", "b01000010 d", "0d0", "1d1", "0p2", "1p3", //
                         "#20043056", "b0000001 a",
                     }));
}

TEST(PinTrace, ShowsEachControllerOfAFortyByFourModule) {
    ModuleOptions options = fixture::ModuleOn("winamp", 40, 4);
    ModuleBus bus(options);
    std::ostringstream vcd;
    bus.Module().StartTrace(vcd);
    bus.Module().StopTrace();
    EXPECT_NE(vcd.str().find("$scope module controller $end\n"
                             "$var wire 1 b BF $end\n$var wire 7 a AC [6:0] $end\n"
                             "$var wire 1 b2 BF2 $end\n$var wire 7 a2 AC2 [6:0] $end\n"
                             "$upscope $end\n"),
              std::string::npos)
        << vcd.str();
}

} // namespace
} // namespace veldrin::module
