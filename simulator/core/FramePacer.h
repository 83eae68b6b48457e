#pragma once

#include <cstdint>
#include <optional>

namespace veldrin::sim {

// Draws a module window at most once a frame of the screen, however fast the
// module changes: the first change after a frame without a drawing is drawn
// at once, and every change that comes sooner waits for one drawing at the
// end of that frame. A program that writes a million characters a second
// then costs the window no more than one that writes sixty. A change that
// comes once the frame is over draws at once, also while the timer for that
// frame's end has not fired yet (an event loop kept busy).
class FramePacer {
public:
    // `periodNs`: one frame of the screen, at least 1 ns.
    explicit FramePacer(std::int64_t periodNs);

    // What the window does with a change of the module at `nowNs`.
    struct Step {
        bool drawNow = false; // and stop the timer, if armed
        // Arm the window's timer to fire this long from now, then call Fire;
        // none when it draws now or its timer is armed already.
        std::optional<std::int64_t> waitNs;
    };
    [[nodiscard]] Step Change(std::int64_t nowNs);
    // The window's timer fired at `nowNs`: draw what changed since.
    void Fire(std::int64_t nowNs);
    // A screen of another refresh rate.
    void SetPeriod(std::int64_t periodNs);

    [[nodiscard]] bool Waiting() const { return waiting_; }

private:
    std::int64_t periodNs_;
    std::optional<std::int64_t> lastDrawnNs_;
    bool waiting_ = false;
};

// One frame of a screen that refreshes `hertz` times a second, or 60 where
// the screen does not say (a rate of 0 or below).
[[nodiscard]] std::int64_t FramePeriodNs(double hertz);

} // namespace veldrin::sim
