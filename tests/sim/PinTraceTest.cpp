// The value change dump of the pins, line by line.
#include "tests/sim/ModuleBus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace veldrin::sim {
namespace {

using fixture::ModuleBus;

// getline drops the line feed, and one at the very end adds no empty entry, so the expected lists
// need none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The letter after each width is the signal's short name in the value lines: "1e" is E high,
// "b01000001 d" the data byte.
const std::vector<std::string> Header = {
    "$version Veldrin emulated HD44780 module $end",
    "$timescale 1 ns $end",
    "$scope module emulated_module $end",
    "$scope module bus $end",
    "$var wire 1 e E $end",
    "$var wire 1 r RS $end",
    "$var wire 8 d D [7:0] $end",
    "$upscope $end",
    "$scope module connector $end",
    "$var wire 1 p pin1 $end",
    "$var wire 1 q pin14 $end",
    "$var wire 1 s pin16 $end",
    "$var wire 1 t pin17 $end",
    "$upscope $end",
    "$upscope $end",
    "$enddefinitions $end",
};

std::vector<std::string> WithHeader(std::vector<std::string> body) {
    std::vector<std::string> all = Header;
    all.insert(all.end(), body.begin(), body.end());
    return all;
}

TEST(PinTrace, DumpsOneTimestampPerWriteWithTheValuesThatChanged) {
    ModuleBus bus;
    std::ostringstream vcd;
    // Later writes land in this stream, so it must outlive the trace. Declared after bus, it is
    // destroyed first, and StopTrace has to come before that.
    bus.Module().StartTrace(vcd);
    bus.At(1'000, DataPort, 'A');                 // 0x41
    bus.At(1'100, ControlPort, ControlDataRest);  // RS high, pin 16 high
    bus.At(1'200, ControlPort, ControlDataPulse); // E high
    bus.At(1'500, ControlPort, ControlDataRest);  // E low
    bus.At(1'600, ControlPort, ControlDataRest);  // nothing changes
    bus.At(1'600, DataPort, 0xFF);                // same nanosecond as the last write
    bus.At(1'600, ControlPort, 0x00);             // pins 1, 14, 17 high, 16 low
    bus.Module().StopTrace();

    // The three writes at 1'600 share one "#1600". The first repeats the levels and adds no value;
    // the second adds the data byte, the third e, p, s and t. RS and pin 14 have been high since
    // "#1100", so r and q get no line.
    EXPECT_EQ(Lines(vcd.str()),
              WithHeader({
                  "#0", "$dumpvars", "0e",          "0r",    "b00000000 d", "0p",    "0q",
                  "0s", "0t",        "$end",        "#1000", "b01000001 d", "#1100", "1r",
                  "1q", "1s",        "#1200",       "1e",    "1p",          "#1500", "0e",
                  "0p", "#1600",     "b11111111 d", "1e",    "1p",          "0s",    "1t",
              }));
}

TEST(PinTrace, StartsFromTheLevelsOfTheLastWrite) {
    ModuleBus bus;
    // Made before the trace begins, this write still sets its opening block: the stamp is 2000 and
    // pin 16 is high. That block gives all seven signals, changed or not.
    bus.At(2'000, ControlPort, ControlInstructionRest);
    std::ostringstream vcd;
    bus.Module().StartTrace(vcd);
    // One bit changes, yet the byte is dumped with all eight digits; the control signals hold
    // their levels and stay out.
    bus.At(3'000, DataPort, 0x01);
    bus.Module().StopTrace();
    bus.At(4'000, DataPort, 0x02); // after the stop: not traced

    EXPECT_EQ(Lines(vcd.str()), WithHeader({
                                    "#2000",
                                    "$dumpvars",
                                    "0e",
                                    "0r",
                                    "b00000000 d",
                                    "0p",
                                    "0q",
                                    "1s",
                                    "0t",
                                    "$end",
                                    "#3000",
                                    "b00000001 d",
                                }));
}

} // namespace
} // namespace veldrin::sim
