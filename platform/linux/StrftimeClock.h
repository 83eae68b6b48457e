#pragma once

#include "driver/LocalClock.h"

#include <ctime>
#include <functional>
#include <memory>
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

    // The whole text, however long the locale makes it (a zone name has no
    // limit). Throws std::runtime_error for a moment the C library cannot
    // convert to a local date and time.
    [[nodiscard]] std::u32string TimeOfDayText() const override;
    [[nodiscard]] std::u32string DateText() const override;

private:
    // The locale's formats, as the C library on this system applies them.
    class TimeLocale;

    [[nodiscard]] std::u32string Format(const wchar_t* pattern) const;

    Now now_;
    std::shared_ptr<const TimeLocale> locale_;
};

} // namespace veldrin
