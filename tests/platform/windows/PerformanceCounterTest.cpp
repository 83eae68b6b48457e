/*
 * Compares the counter's frequency and readings with those that Windows' own functions give in the
 * same process, and checks that successive readings do not decrease.
 */
#include "platform/windows/PerformanceCounter.h"

#include "tests/support/CounterChecks.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace veldrin {
namespace {

std::int64_t Kernel32Count() {
    LARGE_INTEGER count;
    ::QueryPerformanceCounter(&count);
    return count.QuadPart;
}

TEST(PerformanceCounterTest, ReportsKernel32sFrequency) {
    LARGE_INTEGER expected;
    // The expected value must be valid first, or the comparison below would mean nothing.
    ASSERT_TRUE(::QueryPerformanceFrequency(&expected));
    PerformanceCounter counter;
    // Starts at zero, so a call that reports success without storing a frequency fails below.
    std::int64_t frequency = 0;
    EXPECT_TRUE(counter.QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, expected.QuadPart);
    EXPECT_GT(frequency, 0);
}

// A reading from another clock or in other units falls outside kernel32's
// readings taken around it.
TEST(PerformanceCounterTest, ReadsKernel32sCounter) {
    PerformanceCounter counter;
    testing::ExpectReadingBetween(counter, Kernel32Count);
}

TEST(PerformanceCounterTest, ReadingsNeverGoBack) {
    PerformanceCounter counter;
    testing::ExpectReadingsNeverGoBack(counter);
}

} // namespace
} // namespace veldrin
