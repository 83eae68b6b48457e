#include "driver/StrftimeClock.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace veldrin {

namespace {

std::time_t SystemNow() {
    return std::time(nullptr);
}

// The classic locale with the time category taken from `source`.
std::locale WithTimeOf(const std::locale& source) {
    return std::locale(std::locale::classic(), source, std::locale::time);
}

// The user's LC_TIME (through LC_ALL, LC_TIME or LANG). A setting that names a
// locale the machine does not have falls back to the C formats rather than
// stopping the panel.
std::locale UserTimeLocale() {
    try {
        return WithTimeOf(std::locale(""));
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

std::locale NamedTimeLocale(const std::string& name) {
    try {
        return WithTimeOf(std::locale(name));
    } catch (const std::runtime_error&) {
        throw std::runtime_error("The locale \"" + name +
                                 "\" is not installed; generate it with locale-gen");
    }
}

} // namespace

StrftimeClock::StrftimeClock() : now_(SystemNow), locale_(UserTimeLocale()) {}

StrftimeClock::StrftimeClock(Now now, const std::string& localeName)
    : now_(std::move(now)), locale_(NamedTimeLocale(localeName)) {}

std::u32string StrftimeClock::TimeOfDayText() const {
    return Format(L"%X");
}

std::u32string StrftimeClock::DateText() const {
    return Format(L"%x");
}

std::u32string StrftimeClock::Format(const wchar_t* pattern) const {
    const std::time_t moment = now_();
    // Only the panel's one thread reads the clock, so the C library's shared
    // result is copied out before anything else can overwrite it.
    const std::tm local = *std::localtime(&moment);
    // Wide output gives whole characters whatever the locale's byte encoding;
    // on Linux a wchar_t holds one Unicode code point.
    std::wostringstream text;
    text.imbue(locale_);
    text << std::put_time(&local, pattern);
    const std::wstring wide = text.str();
    return {wide.begin(), wide.end()};
}

} // namespace veldrin
