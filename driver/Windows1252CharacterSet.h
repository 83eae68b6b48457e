#pragma once

#include "driver/CharacterSet.h"

namespace veldrin {

// Windows-1252 stands in for the system's single-byte character set: Linux has
// no such default, and it is the set most systems of this kind use. A
// character it cannot encode becomes '?'.
class Windows1252CharacterSet final : public CharacterSet {
public:
    [[nodiscard]] std::int16_t CodeOf(char32_t character) const override;
};

} // namespace veldrin
