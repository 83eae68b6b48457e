/*
 * Decides whether a cell blinks and in which phase, from the module's state and elapsed time.
 * CursorBlink applies this to a window: Follow says what to do with the timer, and each Tick moves
 * the phase on.
 */
#include "simulator/core/CursorBlink.h"

#include "module/EmulatedModule.h"

namespace veldrin::sim::glass {

namespace {

// Half of 409.6 ms at 250 kHz, in the oscillator's cycles.
constexpr int HalfPeriodCycles = 51'200;

} // namespace

bool CellBlinks(const module::EmulatedModule& module, int row, int column) {
    // Without a cursor the optional is empty and matches no cell.
    if (module.Cursor() != module::CursorCell{row, column}) {
        return false;
    }
    const module::ControllerState& state = module.StateOfRow(row);
    return state.displayOn && state.blinkOn;
}

bool Blinking(const module::EmulatedModule& module) {
    const auto cursor = module.Cursor();
    return cursor && CellBlinks(module, cursor->row, cursor->column);
}

// At 270 kHz this is (51,200 + 135) / 270 = 190 ms. The frequency must not be zero.
std::chrono::milliseconds BlinkHalfPeriod(int oscillatorKhz) {
    // Cycles over kHz give milliseconds; half the divisor rounds them.
    return std::chrono::milliseconds((HalfPeriodCycles + oscillatorKhz / 2) / oscillatorKhz);
}

bool BlockShownAt(std::chrono::milliseconds sinceStart, int oscillatorKhz) {
    return sinceStart / BlinkHalfPeriod(oscillatorKhz) % 2 == 0;
}

CursorBlink::CursorBlink(int oscillatorKhz)
    : oscillatorKhz_(oscillatorKhz), halfPeriod_(BlinkHalfPeriod(oscillatorKhz)) {}

CursorBlink::TimerChange CursorBlink::Follow(const module::EmulatedModule& module) {
    const bool blinking = Blinking(module);
    // An ongoing blink keeps its phase when the module changes.
    if (blinking == running_) {
        return TimerChange::Keep;
    }
    running_ = blinking;
    sinceStart_ = std::chrono::milliseconds(0);
    return blinking ? TimerChange::Start : TimerChange::Stop;
}

void CursorBlink::Tick() {
    sinceStart_ += halfPeriod_;
}

bool CursorBlink::BlockShown() const {
    return BlockShownAt(sinceStart_, oscillatorKhz_);
}

} // namespace veldrin::sim::glass
