/*
 * Puts a cable into words: LineName names one module line, and Map strings those names and their
 * pins together in the --wiring syntax.
 */
#include "driver/Wiring.h"

namespace veldrin {

namespace {

constexpr int DataLines = 8;

std::string PinText(std::optional<int> pin) {
    return pin ? std::to_string(*pin) : "gnd";
}

} // namespace

std::string LineName(ModuleLine line) {
    switch (line) {
    case ModuleLine::E:
        return "E";
    case ModuleLine::RS:
        return "RS";
    case ModuleLine::RW:
        return "RW";
    case ModuleLine::E2:
        return "E2";
    default:
        // D0-D7 are consecutive in the enum, so the distance from D0 is the digit: D5 gives 8 - 3
        // = 5.
        return "D" + std::to_string(static_cast<int>(line) - static_cast<int>(ModuleLine::D0));
    }
}

std::string Wiring::Map() const {
    std::string map = "E=" + PinText(PinOf(ModuleLine::E)) +
                      ",RS=" + PinText(PinOf(ModuleLine::RS)) +
                      ",RW=" + PinText(PinOf(ModuleLine::RW));
    // Data lines on consecutive pins in order read as one range.
    const int first = FourBit() ? 4 : 0;
    bool consecutive = true;
    for (int bit = first; bit < DataLines; ++bit) {
        const auto pin = PinOf(DataLine(bit));
        // Testing this line's pin first keeps the dereference of the first pin valid: if that one
        // is grounded, consecutive is already false. With D4 on pin 2, D6 must be on 2 + 6 - 4 =
        // 4.
        consecutive = consecutive && pin && *pin == *PinOf(DataLine(first)) + bit - first;
    }
    if (consecutive) {
        map += ",D=" + std::to_string(*PinOf(DataLine(first))) + "-" +
               std::to_string(*PinOf(DataLine(DataLines - 1)));
    } else {
        for (int bit = first; bit < DataLines; ++bit) {
            map += "," + LineName(DataLine(bit)) + "=" + PinText(PinOf(DataLine(bit)));
        }
    }
    if (HasSecondEnable()) {
        map += ",E2=" + PinText(PinOf(ModuleLine::E2));
    }
    return map;
}

} // namespace veldrin
