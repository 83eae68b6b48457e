#include "driver/WaitTarget.h"
#include "driver/DriverErrors.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>

namespace veldrin::testing {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct TargetCase {
    const char* name;
    double us;
    double frequency;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

// Whether the FPU's own status flags report an invalid operation, a division
// by zero or an overflow for the target's two multiplications.
bool FlagsReportAFault(double us, double frequency) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const volatile double seconds = us * 0.000001;
    const volatile double ticks = frequency * seconds;
    static_cast<void>(ticks);
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

bool TargetRaises(double us, double frequency) {
    try {
        static_cast<void>(WaitTargetTicks(us, frequency));
        return false;
    } catch (const FloatingPointError&) {
        return true;
    }
}

// Finite operands: the target raises exactly where the status flags report a
// fault, and an inexact or underflowing product is no fault.
class WaitTargetAgreesWithTheFlags : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WaitTargetAgreesWithTheFlags, RaisesExactlyWhereTheFlagsReportAFault) {
    const TargetCase& c = GetParam();
    EXPECT_EQ(TargetRaises(c.us, c.frequency), FlagsReportAFault(c.us, c.frequency));
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitTargetAgreesWithTheFlags,
                         ::testing::Values(TargetCase{"StrobeAtOneMegahertz", 40, 1e6},
                                           TargetCase{"InexactProduct", 1015, 1e6},
                                           TargetCase{"LargestRequestAtLargestFrequency",
                                                      2147483647.0, 9.2233720368547758e18},
                                           TargetCase{"NegativeRequest", -2147483648.0, 1e7},
                                           TargetCase{"ZeroFrequency", 25000, 0},
                                           TargetCase{"UnderflowIsNoFault", 1e-310, 1e-10},
                                           TargetCase{"OverflowToInfinity", 1e300, 1e300},
                                           TargetCase{"NegativeOverflow", -1e300, 1e300}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) {
                             return info.param.name;
                         });

TEST(WaitTarget, OperandsThatAreNotFiniteRaiseToo) {
    // Infinity times zero is an invalid operation; a quiet NaN or an infinity
    // passes through a product without raising a flag, yet gives a wait that
    // never ends or never starts, so it is a fault all the same.
    for (const TargetCase& c :
         {TargetCase{"InfiniteRequestAtZero", Infinity, 0},
          TargetCase{"InfiniteFrequency", 40, Infinity}, TargetCase{"NaNRequest", NaN, 1e6},
          TargetCase{"NaNFrequency", 40, NaN}}) {
        SCOPED_TRACE(c.name);
        try {
            static_cast<void>(WaitTargetTicks(c.us, c.frequency));
            ADD_FAILURE() << "no fault";
        } catch (const FloatingPointError& error) {
            EXPECT_NE(std::string(error.what()).find("Floating-point fault"), std::string::npos)
                << error.what();
        }
    }
}

TEST(WaitTarget, ScalesToSecondsBeforeTheFrequencyEnters) {
    // 1015 x 1e-6 rounds up, so the target lies just above 1015 ticks; scaling
    // the frequency first would give exactly 1015.
    EXPECT_EQ(WaitTargetTicks(1015, 1e6), 1015.0000000000001);
    EXPECT_EQ(WaitTargetTicks(40, 1e6), 40.0);
}

TEST(WaitTarget, AFlagRaisedBeforehandIsNoFault) {
    std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    EXPECT_EQ(WaitTargetTicks(40, 1e6), 40.0);
    std::feclearexcept(FE_ALL_EXCEPT);
}

} // namespace
} // namespace veldrin::testing
