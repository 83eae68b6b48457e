#pragma once

#include "module/BusTimingChecker.h"
#include "module/Hd44780.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace veldrin::module {

// One controller behind its bus: the timing checker that decides which
// cycles it takes, the controller that runs them, and between the two the
// bus width. On the 8-bit bus each cycle carries a byte; on the 4-bit bus
// (function set with DL=0) each cycle carries a nibble on D4-D7, high nibble
// first, and the controller runs the byte once both have come, so a lost or
// extra nibble pairs every later one wrongly, as on real glass. Reads follow
// the same pairing: the busy flag with the address counter's top three bits,
// then its low four; or a RAM byte in two halves, after which the counter
// moves on.
class BusInterface {
public:
    // Execution times follow the oscillator, in kHz.
    explicit BusInterface(int oscillatorKhz) : oscillatorKhz_(oscillatorKhz) {}

    // The lines as they stand from timeNs on (E is this controller's own
    // enable). Returns true when the controller's state changed.
    bool Observe(std::int64_t timeNs, BusLines lines);

    // What the controller drives on D0-D7 at timeNs: the read-out while E is
    // high in a read cycle, from tDDR after E rose; nothing otherwise. A look
    // before tDDR is reported and finds the lines not yet driven.
    [[nodiscard]] std::optional<std::uint8_t> DrivenAt(std::int64_t timeNs);
    // Whether the controller drives D0-D7 at all (E high, R/W high).
    [[nodiscard]] bool Driving() const;

    [[nodiscard]] const Hd44780& Controller() const { return controller_; }
    [[nodiscard]] const BusTimingChecker& Checker() const { return checker_; }
    [[nodiscard]] std::vector<TimingViolation> TakeViolations();

private:
    bool Take(std::int64_t timeNs, const LatchedWrite& cycle);
    [[nodiscard]] std::uint8_t ReadOut(std::int64_t timeNs) const;

    int oscillatorKhz_;
    BusTimingChecker checker_;
    Hd44780 controller_;
    BusLines lines_{};
    std::int64_t riseNs_ = 0;
    bool secondNibble_ = false; // the next 4-bit cycle completes a byte
    std::uint8_t highNibble_ = 0;
    std::size_t violationsTaken_ = 0;
    std::vector<TimingViolation> earlyReads_;
    bool earlyReadReported_ = false;
};

} // namespace veldrin::module
