#pragma once

#include <cstdint>
#include <optional>

namespace veldrin::module {

// Where a display line's DDRAM positions begin and how many there are: in
// one-line mode a single line of 80 positions from 0x00, in two-line mode two
// lines of 40 from 0x00 and 0x40.
inline constexpr std::uint8_t LineOneBase = 0x00;
inline constexpr std::uint8_t LineTwoBase = 0x40;
inline constexpr int OneLinePositions = 80;
inline constexpr int TwoLinePositions = 40;

[[nodiscard]] constexpr int PositionsPerLine(bool twoLines) {
    return twoLines ? TwoLinePositions : OneLinePositions;
}

// A DDRAM address as the display sees it: the line and the position in it.
struct LinePosition {
    int row = 0;
    int position = 0;
};

// The line and position of an address, or nullopt for an address that has no
// DDRAM cell in this mode (0x50-0x7F in one-line mode; 0x28-0x3F and
// 0x68-0x7F in two-line mode).
[[nodiscard]] std::optional<LinePosition> PositionOf(std::uint8_t address, bool twoLines);

// The address counter after one step up or down. In one-line mode it runs
// 0x00-0x4F, wrapping 0x4F <-> 0x00; in two-line mode it runs 0x00-0x27 and
// 0x40-0x67, going up 0x27 -> 0x40 and 0x67 -> 0x00, going down the reverse.
// From an address without a cell it counts on by one (modulo 0x80) until it
// meets the valid range again: the counter is a plain 7-bit counter apart
// from those wraps.
[[nodiscard]] std::uint8_t NextDdramAddress(std::uint8_t address, bool twoLines, bool up);

} // namespace veldrin::module
