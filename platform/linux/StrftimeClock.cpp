#include "platform/linux/StrftimeClock.h"

#include <cwchar>
#include <stdexcept>
#include <string>

#include <clocale>
#include <vector>

namespace veldrin {

namespace {

std::time_t SystemNow() {
    return std::time(nullptr);
}

std::runtime_error NotInstalled(const std::string& name) {
    return std::runtime_error("The locale \"" + name +
                              "\" is not installed; generate it with locale-gen");
}

// Only the panel's one thread reads the clock, so the C library's shared
// result is copied out before anything else can overwrite it.
std::tm LocalTime(std::time_t moment) {
    const std::tm* local = std::localtime(&moment);
    if (local == nullptr) {
        throw std::runtime_error("The clock reads " + std::to_string(moment) +
                                 " seconds since 1970, which the C library cannot convert to a "
                                 "local date and time; set the system clock to the present");
    }
    return *local;
}

} // namespace

// A C library locale of its own, applied to this thread for each formatting
// only: LC_TIME for the patterns and names, LC_CTYPE for turning the zone's
// name into characters. The C++ library's time facet is no use here: it
// formats into a fixed buffer of 128 characters and gives an empty text when
// the result is longer.
class StrftimeClock::TimeLocale {
public:
    // "" names the user's locale, each category from its own variable; a user
    // setting the machine does not have falls back to the C formats rather
    // than stopping the panel.
    TimeLocale(const std::string& name, bool fallBackToC)
        : locale_(::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), locale_t{})) {
        if (locale_ == locale_t{}) {
            if (!fallBackToC) {
                throw NotInstalled(name);
            }
            locale_ = ::newlocale(LC_ALL_MASK, "C", locale_t{});
        }
    }
    ~TimeLocale() { ::freelocale(locale_); }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    [[nodiscard]] std::wstring Format(const wchar_t* pattern, const std::tm& local) const {
        // A leading blank keeps a result that fits from ever being empty, so
        // wcsftime's 0 can only mean that the buffer was too small.
        const std::wstring marked = L" " + std::wstring(pattern);
        const locale_t previous = ::uselocale(locale_);
        std::vector<wchar_t> buffer(128);
        std::size_t length = 0;
        while ((length = std::wcsftime(buffer.data(), buffer.size(), marked.c_str(), &local)) ==
                   0 &&
               buffer.size() < MaxLength) {
            buffer.resize(buffer.size() * 2);
        }
        ::uselocale(previous);
        if (length == 0) {
            throw std::runtime_error("The locale's time and date formats give no text within " +
                                     std::to_string(MaxLength) + " characters");
        }
        return {buffer.begin() + 1, buffer.begin() + static_cast<std::ptrdiff_t>(length)};
    }

private:
    // Far beyond any real format; it only bounds a C library that fails
    // otherwise than by running out of room.
    static constexpr std::size_t MaxLength = std::size_t{1} << 20;

    locale_t locale_;
};

StrftimeClock::StrftimeClock()
    : now_(SystemNow), locale_(std::make_shared<const TimeLocale>("", true)) {}

StrftimeClock::StrftimeClock(Now now, const std::string& localeName)
    : now_(std::move(now)), locale_(std::make_shared<const TimeLocale>(localeName, false)) {}

std::u32string StrftimeClock::TimeOfDayText() const {
    return Format(L"%X");
}

std::u32string StrftimeClock::DateText() const {
    return Format(L"%x");
}

std::u32string StrftimeClock::Format(const wchar_t* pattern) const {
    // Wide output gives whole characters whatever the locale's byte encoding;
    // on Linux a wchar_t holds one Unicode code point.
    const std::wstring wide = locale_->Format(pattern, LocalTime(now_()));
    return {wide.begin(), wide.end()};
}

} // namespace veldrin
