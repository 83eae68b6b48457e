#pragma once

#include "module/PinLevels.h"
#include "module/TimingRules.h"
#include "module/TimingViolation.h"

#include <array>
#include <cstdint>
#include <optional>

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
// HD44780U's write and read cycles (4.5-5.5 V), each with the cycle it
// concerns as the lines show it. RS and R/W share their set-up and hold
// times. It also decides whether the controller takes a cycle: a write, or a
// data read, whose E rises while the controller is still busy, or before its
// power-on reset has ended, is reported and then ignored, as the datasheet
// has it ("no instruction other than the busy flag/address read instruction
// can be executed"). A read of the busy flag and address (R/W high, RS low)
// is taken at any time: it is how a program learns that the controller is
// busy.
//
// Several lines may change at one instant (one port write): E rising in the
// same write that moves RS gives an address set-up time of 0.
//
// Plain data, fit for memory that several processes share (see ModuleCore).
class BusTimingChecker {
public:
    // The lines at power-on: E low, RS on the instruction register, R/W
    // writing, data 0x00.
    BusTimingChecker() = default;

    // The lines as they stand from timeNs on. Returns the cycle to execute
    // when E falls at the end of a cycle that the controller accepted. Each
    // rule broken goes to `reports`, unless that is null.
    [[nodiscard]] std::optional<LatchedWrite> Observe(std::int64_t timeNs, BusLines next,
                                                      ViolationSink* reports);

    // The controller runs the cycle it latched at timeNs for durationNs; an
    // E rise before it is done is a busy violation.
    void StartBusy(std::int64_t timeNs, std::int64_t durationNs);

    // Whether the controller, at timeNs, is still running a cycle or its reset.
    [[nodiscard]] bool BusyAt(std::int64_t timeNs) const {
        return timeNs < busyUntilNs_ || timeNs < limit::PowerOnNs;
    }
    // When the busy flag falls (or fell) after the last cycle the controller took.
    [[nodiscard]] std::int64_t BusyUntilNs() const { return busyUntilNs_; }

private:
    void OnRise(std::int64_t timeNs, const BusLines& next,
                const std::array<bool, 2>& addressChanged, ViolationSink* reports);
    void OnFall(std::int64_t timeNs, bool dataChanged, const std::array<bool, 2>& addressChanged,
                ViolationSink* reports);
    void OnSteadyEnable(std::int64_t timeNs, bool dataChanged,
                        const std::array<bool, 2>& addressChanged, ViolationSink* reports);
    static void ReportBelow(ViolationSink* reports, TimingRule rule, std::int64_t timeNs,
                            std::int64_t measuredNs, std::int64_t requiredNs, const BusLines& cycle,
                            AddressLine line = AddressLine::RS);
    static void Report(ViolationSink* reports, TimingRule rule, std::int64_t timeNs,
                       std::int64_t measuredNs, std::int64_t requiredNs, const BusLines& cycle,
                       AddressLine line = AddressLine::RS);

    BusLines lines_{};
    BusLines lastCycle_{}; // the lines that stood when E last fell
    std::int64_t dataChangedNs_ = 0;
    std::array<std::int64_t, 2> addressChangedNs_{}; // RS, R/W
    std::optional<std::int64_t> lastRiseNs_;
    std::optional<std::int64_t> lastFallNs_;
    std::int64_t busyFromNs_ = 0;
    std::int64_t busyUntilNs_ = 0;
    bool cycleAccepted_ = false;
};

} // namespace veldrin::module
