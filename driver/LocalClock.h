#pragma once

#include <string>

namespace veldrin {

// The local clock, read anew at each call, made text in the user's formats:
// the time of day alone, or the short date alone.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    [[nodiscard]] virtual std::u32string TimeOfDayText() const = 0;
    [[nodiscard]] virtual std::u32string DateText() const = 0;
};

} // namespace veldrin
