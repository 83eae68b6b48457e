/*
 * Translates between the address counter and the positions on the display lines. Both functions
 * depend on the line mode, and the addresses without a cell are refused by PositionOf but stepped
 * through by NextDdramAddress.
 */
#include "module/DdramAddress.h"

namespace veldrin::module {

namespace {

constexpr std::uint8_t AddressMask = 0x7F;
constexpr std::uint8_t OneLineLast = LineOneBase + OneLinePositions - 1; // 0x4F
constexpr std::uint8_t LineOneLast = LineOneBase + TwoLinePositions - 1; // 0x27
constexpr std::uint8_t LineTwoLast = LineTwoBase + TwoLinePositions - 1; // 0x67

std::uint8_t Plain(std::uint8_t address, bool up) {
    // The sum is an int, so going down from 0x00 gives -1, which the mask turns into 0x7F; going
    // up from 0x7F gives 0x00.
    return static_cast<std::uint8_t>((up ? address + 1 : address - 1) & AddressMask);
}

} // namespace

std::optional<LinePosition> PositionOf(std::uint8_t address, bool twoLines) {
    if (!twoLines) {
        if (address <= OneLineLast) {
            return LinePosition{0, address - LineOneBase};
        }
        return std::nullopt;
    }
    if (address <= LineOneLast) {
        return LinePosition{0, address - LineOneBase};
    }
    // The lower bound is needed because 0x28-0x3F also fail the test for line one.
    if (address >= LineTwoBase && address <= LineTwoLast) {
        return LinePosition{1, address - LineTwoBase};
    }
    return std::nullopt;
}

std::uint8_t NextDdramAddress(std::uint8_t address, bool twoLines, bool up) {
    if (!twoLines) {
        if (up && address == OneLineLast) {
            return LineOneBase;
        }
        if (!up && address == LineOneBase) {
            return OneLineLast;
        }
        return Plain(address, up);
    }
    if (up) {
        if (address == LineOneLast) {
            return LineTwoBase;
        }
        if (address == LineTwoLast) {
            return LineOneBase;
        }
    } else {
        if (address == LineTwoBase) {
            return LineOneLast;
        }
        if (address == LineOneBase) {
            return LineTwoLast;
        }
    }
    // In two-line mode 0x28 going up becomes 0x29 and so on to 0x3F, then 0x40.
    return Plain(address, up);
}

} // namespace veldrin::module
