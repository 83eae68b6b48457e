#pragma once

#include "driver/DisplayDriver.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veldrin::check {

// Waited after Clear display and Home in the check, beyond the panel's 1.64 ms,
// so that a slow module has run them before anything follows (Clear takes
// 4.1 ms at 100 kHz).
inline constexpr std::int32_t CheckSettleUs = 5000;
// Waited before each reading: every instruction has run by then, down to
// 100 kHz, and the address counter has moved on (tADD).
inline constexpr std::int32_t BeforeReadUs = 200;

// The driver as the check runs it on a module, the emulated ones included:
// the panel's waits but CheckSettleUs after Clear and Home, the cable, and
// reads through `reader` where the cable can read.
void PrepareForCheck(DisplayDriver& driver, HighResolutionCounter& counter, const Wiring& wiring,
                     PortReader& reader);

// The patterns written to the CGRAM and read back: a walking one, then a
// walking zero, so that each data line is seen both high and low while every
// other line stands the other way.
inline constexpr std::array<std::uint8_t, 16> WalkingPatterns{
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F,
};

// What the module answered to the check's fixed sequence of writes and
// reads, every reading in order.
struct Readings {
    // The busy flag and address counter after the greeting.
    std::uint8_t afterGreeting = 0;
    // WalkingPatterns as they read back from the CGRAM.
    std::vector<std::uint8_t> cgram;
    // The busy flag and address counter after setting the CGRAM address 0
    // and after each of 63 writes there, then at the DDRAM's line ends
    // (0x27, 0x67) before and after one write each.
    std::vector<std::uint8_t> steps;

    [[nodiscard]] std::size_t Count() const { return 1 + cgram.size() + steps.size(); }
    // How many readings differ from those of `other`.
    [[nodiscard]] std::size_t Differences(const Readings& other) const;

    friend bool operator==(const Readings&, const Readings&) = default;
};

// The panel's greeting, on an 8-bit cable after the datasheet's
// initialisation by instruction, which brings back a module that another
// program left on the 4-bit bus.
void Greet(DisplayDriver& driver);

// The greeting, then the readings. The driver must read.
[[nodiscard]] Readings ReadModule(DisplayDriver& driver);

// The test pattern, over whatever the module holds: the cursor off, line one
// sixteen characters whose codes step through D0-D3 (0x40-0x4F,
// "@ABCDEFGHIJKLMNO"), line two sixteen full blocks, a CGRAM character with
// every dot lit.
inline constexpr const char* PatternLineOne = "@ABCDEFGHIJKLMNO";
void ShowTestPattern(DisplayDriver& driver);

} // namespace veldrin::check
