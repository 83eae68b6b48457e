#include "platform/windows/LocaleFormatClock.h"

#include "platform/windows/WideText.h"
#include "platform/windows/WindowsErrorText.h"

#include <stdexcept>

namespace veldrin {
namespace {

SYSTEMTIME LocalNow() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return now;
}

// Longer than any time or date the locales give; the functions report the
// length they need when it is not enough, and then the text is made again.
constexpr int FirstBufferLength = 64;

template <typename Format>
std::u32string Formatted(Format format, const std::wstring& localeName, const char* what) {
    std::wstring text(FirstBufferLength, L'\0');
    int length = format(text.data(), static_cast<int>(text.size()));
    if (length == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        text.resize(static_cast<std::size_t>(format(nullptr, 0)));
        length = format(text.data(), static_cast<int>(text.size()));
    }
    if (length == 0) {
        const DWORD error = ::GetLastError();
        const std::string locale =
            localeName.empty() ? "the user's locale" : "the locale " + Utf8Of(localeName);
        throw std::runtime_error("Cannot make the " + std::string(what) + " text in " + locale +
                                 ": " + WindowsErrorText(error));
    }
    // The length counts the terminating null.
    text.resize(static_cast<std::size_t>(length - 1));
    return CodePointsOf(text);
}

} // namespace

LocaleFormatClock::LocaleFormatClock() : now_(LocalNow) {}

LocaleFormatClock::LocaleFormatClock(Now now, std::wstring localeName)
    : now_(std::move(now)), localeName_(std::move(localeName)) {}

const wchar_t* LocaleFormatClock::Locale() const {
    return localeName_.empty() ? LOCALE_NAME_USER_DEFAULT : localeName_.c_str();
}

std::u32string LocaleFormatClock::TimeOfDayText() const {
    const SYSTEMTIME moment = now_();
    // Flags 0 and no picture: the locale's time format, seconds included.
    return Formatted(
        [&](wchar_t* text, int length) {
            return ::GetTimeFormatEx(Locale(), 0, &moment, nullptr, text, length);
        },
        localeName_, "time");
}

std::u32string LocaleFormatClock::DateText() const {
    const SYSTEMTIME moment = now_();
    return Formatted(
        [&](wchar_t* text, int length) {
            return ::GetDateFormatEx(Locale(), DATE_SHORTDATE, &moment, nullptr, text, length,
                                     nullptr);
        },
        localeName_, "date");
}

} // namespace veldrin
