#pragma once

#include "driver/LocalClock.h"

#include <windows.h>

#include <functional>
#include <string>

namespace veldrin {

// The local time made text by the locale's own formats: GetTimeFormatEx with
// the locale's time format, GetDateFormatEx with its short date format. By
// default the user's locale (Region settings, which may differ from the
// display language) and the current local time; tests give a fixed moment
// and a named locale such as L"de-DE".
class LocaleFormatClock final : public LocalClock {
public:
    using Now = std::function<SYSTEMTIME()>;

    LocaleFormatClock();
    LocaleFormatClock(Now now, std::wstring localeName);

    // Each throws std::runtime_error, naming the locale and Windows' reason,
    // when the locale cannot format the moment (an unknown locale name).
    [[nodiscard]] std::u32string TimeOfDayText() const override;
    [[nodiscard]] std::u32string DateText() const override;

private:
    // The locale as the Ex functions take it: null for the user's default.
    [[nodiscard]] const wchar_t* Locale() const;

    Now now_;
    std::wstring localeName_; // empty for the user's default
};

} // namespace veldrin
