/*
 * Checks the time and date texts a clock produces for a given locale, and the errors it raises for
 * a moment or a locale it cannot use. The time source is passed in as a function, so each test
 * decides what the clock reads. Zone and locale data come from the system, so the named locales
 * have to be installed for the formatting tests to pass.
 */
#include "platform/linux/StrftimeClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

namespace veldrin::testing {
namespace {

// 2026-12-22 14:05:09 in UTC; the test runs the local clock in UTC.
constexpr std::time_t Moment = 1'797'948'309;

class StrftimeClockFormats : public ::testing::Test {
protected:
    // Runs before each test, which also undoes the long zone name one of them sets. The tzset call
    // makes the C library take up the changed TZ.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(StrftimeClockFormats, TimeAndDateFollowTheLocale) {
    struct Case {
        const char* locale;
        std::u32string time;
        std::u32string date;
    };
    const Case cases[] = {
        {"C", U"14:05:09", U"12/22/26"},
        {"en_US.UTF-8", U"02:05:09 PM", U"12/22/2026"},
        {"de_DE.UTF-8", U"14:05:09", U"22.12.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const StrftimeClock clock([] { return Moment; }, c.locale);
        EXPECT_EQ(clock.TimeOfDayText(), c.time);
        EXPECT_EQ(clock.DateText(), c.date);
    }
}

TEST_F(StrftimeClockFormats, ReadsTheClockAtEachCall) {
    std::time_t now = Moment;
    // The lambda captures by reference, so the later change to now reaches the clock.
    const StrftimeClock clock([&now] { return now; }, "C");
    EXPECT_EQ(clock.DateText(), U"12/22/26");
    now += 10 * 3600; // past midnight
    EXPECT_EQ(clock.DateText(), U"12/23/26");
    EXPECT_EQ(clock.TimeOfDayText(), U"00:05:09");
}

// en_IN's time of day ends with the zone's name, which has no length limit:
// the text is the whole of it, however long.
TEST_F(StrftimeClockFormats, TimeTextIsWholeAtAnyLength) {
    const std::string zone(120, 'A');
    // The angle brackets are the POSIX form for a quoted zone name, and the 0 is its offset from
    // UTC. The hour therefore stays the same, and the text is 12 characters plus the 120 of the
    // name.
    setenv("TZ", ("<" + zone + ">0").c_str(), 1);
    tzset();
    const StrftimeClock clock([] { return Moment; }, "en_IN.UTF-8");
    EXPECT_EQ(clock.TimeOfDayText(), U"02:05:09 PM " + std::u32string(zone.begin(), zone.end()));
}

// A moment too far from 1970 for a calendar year in an int.
TEST_F(StrftimeClockFormats, MomentTheCLibraryCannotConvertIsAnErrorSayingSo) {
    const StrftimeClock clock([] { return std::numeric_limits<std::time_t>::max(); }, "C");
    const std::string expected =
        "The clock reads " + std::to_string(std::numeric_limits<std::time_t>::max()) +
        " seconds since 1970, which the C library cannot convert to a local date and time; "
        "set the system clock to the present";
    // Both methods have to report the failure in the same words.
    for (const auto& text : {&StrftimeClock::TimeOfDayText, &StrftimeClock::DateText}) {
        try {
            static_cast<void>((clock.*text)());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

TEST_F(StrftimeClockFormats, UnknownLocaleSaysHowToInstallIt) {
    try {
        // The constructor itself must throw: no text is asked for here.
        const StrftimeClock clock([] { return Moment; }, "xx_YY.UTF-8");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "The locale \"xx_YY.UTF-8\" is not installed; generate it with locale-gen");
    }
}

} // namespace
} // namespace veldrin::testing
