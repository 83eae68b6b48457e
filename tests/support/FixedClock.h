#pragma once

#include "driver/LocalClock.h"

#include <functional>
#include <string>
#include <vector>

namespace veldrin::testing {

enum class ClockRead { TimeOfDay, Date };

// What a FixedClock shows, and every reading made of it, in order. The driver
// owns the clock it is handed, so the test keeps the face and hands out a
// clock that looks at it.
struct ClockFace {
    std::u32string time = U"14:05:09";
    std::u32string date = U"22.12.2026";
    std::vector<ClockRead> readings;
    // Runs at each reading, once its answer is taken: a test can note when the
    // clock was read, or move the face on (midnight between two readings).
    std::function<void(ClockRead)> onRead;
};

// A clock that shows whatever its face shows and notes each reading there.
class FixedClock final : public LocalClock {
public:
    explicit FixedClock(ClockFace& face) : face_(face) {}
    // A clock with a face of its own, for tests that never look at it.
    FixedClock() : face_(ownFace_) {}
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    [[nodiscard]] std::u32string TimeOfDayText() const override {
        return Read(ClockRead::TimeOfDay, face_.time);
    }
    [[nodiscard]] std::u32string DateText() const override {
        return Read(ClockRead::Date, face_.date);
    }

private:
    [[nodiscard]] std::u32string Read(ClockRead which, const std::u32string& shown) const {
        std::u32string answer = shown;
        face_.readings.push_back(which);
        if (face_.onRead) {
            face_.onRead(which);
        }
        return answer;
    }

    ClockFace ownFace_;
    ClockFace& face_;
};

} // namespace veldrin::testing
