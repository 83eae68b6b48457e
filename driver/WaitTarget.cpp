/*
 * Scales a wait from microseconds to ticks and throws instead of returning a target that is
 * infinite or NaN.
 */
#include "driver/WaitTarget.h"

#include "driver/DriverErrors.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace veldrin {

double WaitTargetTicks(double us, double frequency) {
    // 40 us at 10,000,000 ticks per second becomes 0.00004 s, then about 400 ticks.
    const double seconds = us * 0.000001;
    const double ticks = frequency * seconds;
    if (!std::isfinite(ticks)) {
        std::ostringstream message;
        message << std::setprecision(15) << "Floating-point fault while computing the target of a "
                << us << " us wait at " << frequency << " ticks per second: the target is "
                << ticks;
        throw FloatingPointError(message.str());
    }
    return ticks;
}

} // namespace veldrin
