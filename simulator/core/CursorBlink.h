#pragma once

#include <chrono>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim::glass {

// The cursor's blink as the controller runs it: the cell under the cursor,
// on a controller whose display and blink are both on, alternates between a
// fully lit block and its character, the block first. The whole period is
// 409.6 ms at 250 kHz, 102,400 of the oscillator's cycles, so it scales with
// 250 kHz / fosc: about 379 ms at the usual 270 kHz. A window's timer counts each
// half to the millisecond. Both module windows blink by this rule.

// Whether cell (row, column) of the glass blinks.
[[nodiscard]] bool CellBlinks(const module::EmulatedModule& module, int row, int column);

// Whether a blinking cell is on the glass.
[[nodiscard]] bool Blinking(const module::EmulatedModule& module);

// Half the blink's period on an oscillator of `oscillatorKhz`, to the nearest
// millisecond.
[[nodiscard]] std::chrono::milliseconds BlinkHalfPeriod(int oscillatorKhz);

// Whether the blinking cell shows the block `sinceStart` after the blink
// began: in the first half period, the third, and so on.
[[nodiscard]] bool BlockShownAt(std::chrono::milliseconds sinceStart, int oscillatorKhz);

// A module window's blink: its phase, counted in the ticks of the window's
// timer, and whether that timer runs, which it does only while a cell blinks,
// so an idle panel costs no time.
class CursorBlink {
public:
    explicit CursorBlink(int oscillatorKhz);

    // What the window does with its timer after the module changed.
    enum class TimerChange { Keep, Start, Stop };

    // After each change of the module's state. A blink that begins starts
    // with the block shown.
    [[nodiscard]] TimerChange Follow(const module::EmulatedModule& module);
    // The timer fired: one half period later.
    void Tick();

    [[nodiscard]] bool BlockShown() const;
    [[nodiscard]] bool TimerRunning() const { return running_; }
    // The timer's interval: half the blink's period.
    [[nodiscard]] std::chrono::milliseconds TimerInterval() const { return halfPeriod_; }

private:
    int oscillatorKhz_;
    std::chrono::milliseconds halfPeriod_;
    std::chrono::milliseconds sinceStart_{0};
    bool running_ = false;
};

} // namespace veldrin::sim::glass
