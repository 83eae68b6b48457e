#pragma once

#include "module/PinLevels.h"
#include "module/TimingRules.h"
#include "module/TimingViolation.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace veldrin::module {

// A cycle that ends on E's falling edge: a write that the controller takes,
// with the register that RS selected and the byte on D0-D7 while E was high,
// or a read (R/W high), after which a data read moves the address counter.
struct LatchedWrite {
    Register registerSelect = Register::Instruction;
    std::uint8_t data = 0;
    BusDirection direction = BusDirection::Write;
};

// Watches the module's bus lines and records every broken rule of the
// HD44780U's write cycle (4.5-5.5 V). It also decides whether the controller
// takes a write: one whose E rises while the controller is still busy, or
// before its power-on reset has ended, is reported and then ignored, as the
// real chip may ignore it. A read cycle (R/W high) is taken at any time: it is
// how a program learns that the controller is busy.
//
// Several lines may change at one instant (one port write): E rising in the
// same write that moves RS gives an address set-up time of 0.
class BusTimingChecker {
public:
    // The lines at power-on: E low, RS on the instruction register, data 0x00.
    BusTimingChecker() = default;

    // The lines as they stand from timeNs on. Returns the write to execute
    // when E falls at the end of a write cycle that the controller accepted.
    [[nodiscard]] std::optional<LatchedWrite> Observe(std::int64_t timeNs, BusLines next);

    // The controller runs the write it latched at timeNs for durationNs; an E
    // rise before it is done is a busy violation.
    void StartBusy(std::int64_t timeNs, std::int64_t durationNs);

    // Whether the controller, at timeNs, is still running a write or its reset.
    [[nodiscard]] bool BusyAt(std::int64_t timeNs) const {
        return timeNs < busyUntilNs_ || timeNs < limit::PowerOnNs;
    }

    [[nodiscard]] const std::vector<TimingViolation>& Violations() const { return violations_; }

private:
    void OnRise(std::int64_t timeNs, bool rsChanged, bool read);
    void OnFall(std::int64_t timeNs, bool dataChanged, bool rsChanged);
    void OnSteadyEnable(std::int64_t timeNs, bool dataChanged, bool rsChanged);
    void ReportBelow(TimingRule rule, std::int64_t timeNs, std::int64_t measuredNs,
                     std::int64_t requiredNs);
    void Report(TimingRule rule, std::int64_t timeNs, std::int64_t measuredNs,
                std::int64_t requiredNs);

    BusLines lines_{};
    std::int64_t dataChangedNs_ = 0;
    std::int64_t rsChangedNs_ = 0;
    std::optional<std::int64_t> lastRiseNs_;
    std::optional<std::int64_t> lastFallNs_;
    std::int64_t busyFromNs_ = 0;
    std::int64_t busyUntilNs_ = 0;
    bool cycleAccepted_ = false;
    std::vector<TimingViolation> violations_;
};

} // namespace veldrin::module
