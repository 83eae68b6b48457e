#include "driver/Windows1252CharacterSet.h"

#include <array>

namespace veldrin {

namespace {

constexpr std::int16_t Unencodable = 0x3F; // '?'

// The code points at 0x80-0x9F; zero marks the five codes the set leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr std::array<char32_t, 32> HighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

std::int16_t Windows1252CharacterSet::CodeOf(char32_t character) const {
    // 0x00-0x7F and 0xA0-0xFF are Latin-1, the same code points.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<std::int16_t>(character);
    }
    for (std::size_t index = 0; index < HighControlRange.size(); ++index) {
        if (HighControlRange[index] != 0 && HighControlRange[index] == character) {
            return static_cast<std::int16_t>(0x80 + index);
        }
    }
    return Unencodable;
}

} // namespace veldrin
