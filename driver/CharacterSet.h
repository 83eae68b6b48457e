#pragma once

#include <cstdint>

namespace veldrin {

// The system's default single-byte character set: the code that stands for a
// Unicode character. The result is a signed 16-bit code as the display text
// path takes it; a code outside 0..255 (a double-byte code, say) is the
// caller's overflow to report.
class CharacterSet {
public:
    virtual ~CharacterSet() = default;
    [[nodiscard]] virtual std::int16_t CodeOf(char32_t character) const = 0;
};

} // namespace veldrin
