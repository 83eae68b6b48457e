/*
 * Applies a list of wiring faults to the lines between cable and controllers, in both directions.
 * TakenThrough alters the levels on their way to the module, and DrivenThrough alters what the
 * module outputs on its way back. Both work through the list in order, each fault acting on the
 * result of the one before, so the order of the faults can matter. PoweredThrough only asks
 * whether the list leaves a working module on the cable.
 */
#include "module/ModuleFault.h"

// The faults' effect on the lines, over faults as plain data: what the
// module's core runs on, apart from the faults' names and their parsing, so
// that a port library that carries the core carries no string code.

namespace veldrin::module {

namespace {

// Counts from D0, so D0 to D7 must be consecutive enumerators; a result outside 0 to 7 marks a
// line that is no data line.
int BitOf(ModuleLine line) {
    return static_cast<int>(line) - static_cast<int>(ModuleLine::D0);
}

// None for a line that is no data line (as a core a program wrote over
// may hold).
std::uint8_t MaskOf(ModuleLine line) {
    const int bit = BitOf(line);
    return bit >= 0 && bit < 8 ? static_cast<std::uint8_t>(1U << bit) : std::uint8_t{0};
}

bool IsDataLine(ModuleLine line) {
    return BitOf(line) >= 0 && BitOf(line) < 8;
}

std::uint8_t Swap(std::uint8_t byte, std::uint8_t one, std::uint8_t other) {
    const bool oneSet = (byte & one) != 0;
    const bool otherSet = (byte & other) != 0;
    // Equal levels look the same after a swap. Where they differ, flipping both exchanges them:
    // 0x01 with the masks 0x01 and 0x80 becomes 0x80.
    if (oneSet == otherSet) {
        return byte;
    }
    return static_cast<std::uint8_t>(byte ^ one ^ other);
}

// Both lines low where either is.
std::uint8_t Short(std::uint8_t byte, std::uint8_t one, std::uint8_t other) {
    // With the masks 0x01 and 0x02, a byte of 0x03 stays as it is, while 0x01 drops to 0x00.
    const bool bothHigh = (byte & one) != 0 && (byte & other) != 0;
    const auto both = static_cast<std::uint8_t>(one | other);
    return static_cast<std::uint8_t>(bothHigh ? byte | both : byte & ~both);
}

} // namespace

BusLines TakenThrough(std::span<const ModuleFault> faults, BusLines lines) {
    for (const ModuleFault& fault : faults) {
        switch (fault.kind) {
        case FaultKind::StuckLow:
            lines.data = static_cast<std::uint8_t>(lines.data & ~MaskOf(fault.line));
            break;
        case FaultKind::StuckHigh:
            lines.data = static_cast<std::uint8_t>(lines.data | MaskOf(fault.line));
            break;
        case FaultKind::Swapped:
            lines.data = Swap(lines.data, MaskOf(fault.line), MaskOf(fault.other));
            break;
        case FaultKind::Shorted:
            lines.data = Short(lines.data, MaskOf(fault.line), MaskOf(fault.other));
            break;
        case FaultKind::NotConnected:
            // An open RS or RW line is taken as high, which selects the data register or a read.
            // For any other line the first enable is held low, so the controller on it sees no
            // pulse.
            if (fault.line == ModuleLine::RS) {
                lines.registerSelect = Register::Data;
            } else if (fault.line == ModuleLine::RW) {
                lines.readWrite = BusDirection::Read;
            } else {
                lines.enable = false;
            }
            break;
        case FaultKind::NoModule:
        case FaultKind::NoPower:
            // Holding both enables low keeps either controller from latching anything; the other
            // lines pass unchanged.
            lines.enable = false;
            lines.enable2 = false;
            break;
        }
    }
    return lines;
}

DrivenLines DrivenThrough(std::span<const ModuleFault> faults, std::optional<std::uint8_t> byte) {
    // A byte drives all eight lines at its own levels; without one no line starts out driven.
    DrivenLines lines{byte ? std::uint8_t{0xFF} : std::uint8_t{0}, byte.value_or(0)};
    for (const ModuleFault& fault : faults) {
        const std::uint8_t one = IsDataLine(fault.line) ? MaskOf(fault.line) : 0;
        const std::uint8_t other = MaskOf(fault.other);
        switch (fault.kind) {
        case FaultKind::StuckLow:
            // A stuck line counts as driven even while the controllers output nothing, so a read
            // still finds its level.
            lines.driven = static_cast<std::uint8_t>(lines.driven | one);
            lines.high = static_cast<std::uint8_t>(lines.high & ~one);
            break;
        case FaultKind::StuckHigh:
            lines.driven = static_cast<std::uint8_t>(lines.driven | one);
            lines.high = static_cast<std::uint8_t>(lines.high | one);
            break;
        case FaultKind::Swapped:
            // The driven mask is swapped along with the levels, so that each level stays paired
            // with whether its line is driven.
            lines.driven = Swap(lines.driven, one, other);
            lines.high = Swap(lines.high, one, other);
            break;
        case FaultKind::Shorted:
            // With neither line driven the pair stays undriven. If only D0 is driven, D1 follows
            // it: D0 high leaves both high, and D0 low pulls both low.
            if ((lines.driven & (one | other)) != 0) {
                // An undriven line of the pair reads high, as the port's inputs do.
                const auto levels =
                    static_cast<std::uint8_t>(lines.high | (~lines.driven & (one | other)));
                lines.driven = static_cast<std::uint8_t>(lines.driven | one | other);
                lines.high = static_cast<std::uint8_t>((lines.high & ~(one | other)) |
                                                       (Short(levels, one, other) & (one | other)));
            }
            break;
        case FaultKind::NotConnected:
            break;
        case FaultKind::NoModule:
            lines = {};
            break;
        case FaultKind::NoPower:
            // All eight lines are driven low, unlike an absent module, which drives none and so
            // lets the port's inputs read high.
            lines = {0xFF, 0x00};
            break;
        }
    }
    return lines;
}

// A single such fault anywhere in the list is enough; an empty list means powered.
bool PoweredThrough(std::span<const ModuleFault> faults) {
    for (const ModuleFault& fault : faults) {
        if (fault.kind == FaultKind::NoModule || fault.kind == FaultKind::NoPower) {
            return false;
        }
    }
    return true;
}

} // namespace veldrin::module
