/*
 * Checks the time and date texts made for a named locale, for the user's own locale and for a
 * locale Windows does not know. Most tests pass in a function that returns a fixed moment, so the
 * texts can be compared with a table keyed by locale name. The last test uses the real clock and
 * compares against a second object fixed at a reading taken just before.
 */
#include "platform/windows/LocaleFormatClock.h"

#include "platform/windows/WideText.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace veldrin::testing {
namespace {

// 2026-12-22, a Tuesday, 14:05:09 local time.
SYSTEMTIME Moment() {
    SYSTEMTIME moment{};
    moment.wYear = 2026;
    moment.wMonth = 12;
    // SYSTEMTIME counts weekdays from Sunday as 0, so Tuesday is 2.
    moment.wDayOfWeek = 2;
    moment.wDay = 22;
    moment.wHour = 14;
    moment.wMinute = 5;
    moment.wSecond = 9;
    return moment;
}

struct Texts {
    std::u32string time;
    std::u32string date;
};

// What Windows' own formats give for the moment: the time format with
// seconds, the short date format.
const std::map<std::wstring, Texts> Expected{
    {L"en-US", {U"2:05:09 PM", U"12/22/2026"}},
    {L"de-DE", {U"14:05:09", U"22.12.2026"}},
    {L"ja-JP", {U"14:05:09", U"2026/12/22"}},
};

TEST(LocaleFormatClock, TimeAndDateFollowTheNamedLocale) {
    for (const auto& [locale, texts] : Expected) {
        SCOPED_TRACE(Utf8Of(locale));
        const LocaleFormatClock clock(Moment, locale);
        EXPECT_EQ(clock.TimeOfDayText(), texts.time);
        EXPECT_EQ(clock.DateText(), texts.date);
    }
}

TEST(LocaleFormatClock, ReadsTheClockAtEachCall) {
    SYSTEMTIME now = Moment();
    // Captured by reference, so the changes to now below reach the clock without making a new one.
    const LocaleFormatClock clock([&now] { return now; }, L"de-DE");
    EXPECT_EQ(clock.DateText(), U"22.12.2026");
    now.wDay = 23;
    now.wHour = 0;
    EXPECT_EQ(clock.DateText(), U"23.12.2026");
    EXPECT_EQ(clock.TimeOfDayText(), U"00:05:09");
}

TEST(LocaleFormatClock, UnknownLocaleNamesItAndWindowsReason) {
    const LocaleFormatClock clock(Moment, L"xx-YY");
    try {
        static_cast<void>(clock.TimeOfDayText());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string what = error.what();
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(what.rfind("Cannot make the time text in the locale xx-YY: ", 0), 0u) << what;
        // 87 is ERROR_INVALID_PARAMETER, Windows' answer to a locale name it does not accept.
        EXPECT_NE(what.find("(error 87)"), std::string::npos) << what;
    }
}

// Runs under several locales (LANG for Wine); the user's default follows it.
TEST(LocaleFormatClockUserLocale, FollowsTheUsersFormats) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    const auto expected = Expected.find(name);
    ASSERT_NE(expected, Expected.end()) << "no expected texts for the user locale " << Utf8Of(name)
                                        << "; run under en-US, de-DE or ja-JP";
    const LocaleFormatClock clock(Moment, L"");
    EXPECT_EQ(clock.TimeOfDayText(), expected->second.time);
    EXPECT_EQ(clock.DateText(), expected->second.date);
}

// The default clock reads the local time at the call.
TEST(LocaleFormatClockUserLocale, DefaultClockShowsTodaysDate) {
    SYSTEMTIME before;
    ::GetLocalTime(&before);
    const std::u32string date = LocaleFormatClock().DateText();
    SYSTEMTIME after;
    ::GetLocalTime(&after);
    // Fixed at the earlier reading, so its date is the expected one as long as the day did not
    // change before the second reading.
    const LocaleFormatClock today([before] { return before; }, L"");
    // Around midnight the readings may fall on two days.
    if (after.wDay == before.wDay) {
        EXPECT_EQ(date, today.DateText());
    }
}

} // namespace
} // namespace veldrin::testing
