#pragma once

#include "driver/DisplayDriver.h"

#include <string>

namespace veldrin::testing {

// A clock that always shows the same time of day and date, and counts how
// often each was read.
class FixedClock : public LocalClock {
public:
    FixedClock(std::u32string time, std::u32string date)
        : time_(std::move(time)), date_(std::move(date)) {}

    std::u32string TimeOfDayText() const override { return time_; }
    std::u32string DateText() const override { return date_; }

private:
    std::u32string time_;
    std::u32string date_;
};

} // namespace veldrin::testing
