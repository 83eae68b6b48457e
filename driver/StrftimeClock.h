#pragma once

#include "driver/LocalClock.h"

#include <ctime>
#include <functional>
#include <locale>
#include <string>

namespace veldrin {

// The system clock's local time, made text with the C library's %X (time of
// day) and %x (short date) under a locale's LC_TIME: by default the user's,
// from the environment. Tests give a fixed moment and a named locale.
class StrftimeClock final : public LocalClock {
public:
    using Now = std::function<std::time_t()>;

    StrftimeClock();
    // Throws std::runtime_error when the locale is not installed.
    StrftimeClock(Now now, const std::string& localeName);

    [[nodiscard]] std::u32string TimeOfDayText() const override;
    [[nodiscard]] std::u32string DateText() const override;

private:
    [[nodiscard]] std::u32string Format(const wchar_t* pattern) const;

    Now now_;
    std::locale locale_;
};

} // namespace veldrin
