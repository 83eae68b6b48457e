/*
 * Turns a stream of bus line states into timing reports and accepted cycles by comparing each new
 * state with the one before. The change of E picks one of three handlers: the rise measures set-up
 * and decides whether the cycle is taken, the fall measures the pulse and hands the cycle over,
 * and a steady E checks hold or forbidden movement. The handlers share the stored change and edge
 * times, so calls must come in time order. The caller passes the duration of a latched cycle to
 * StartBusy, and the next rise is judged against it.
 */
#include "module/BusTimingChecker.h"

#include "module/TimingRules.h"

namespace veldrin::module {

namespace {

// The two lines with set-up and hold times against E, in the order of the
// checker's arrays.
constexpr std::array<AddressLine, 2> AddressLines{AddressLine::RS, AddressLine::RW};

// The nibble is left Whole because the bus width is unknown here; BusInterface::Enrich narrows it
// afterwards.
BusCycle CycleOf(const BusLines& lines) {
    return {lines.readWrite, lines.registerSelect, lines.data, Nibble::Whole};
}

} // namespace

std::optional<LatchedWrite> BusTimingChecker::Observe(std::int64_t timeNs, BusLines next,
                                                      ViolationSink* reports) {
    const bool dataChanged = next.data != lines_.data;
    const std::array<bool, 2> addressChanged{next.registerSelect != lines_.registerSelect,
                                             next.readWrite != lines_.readWrite};
    // In a read cycle the module, not the port, drives the data lines.
    const bool read = lines_.readWrite == BusDirection::Read;
    const bool rises = !lines_.enable && next.enable;
    const bool falls = lines_.enable && !next.enable;

    std::optional<LatchedWrite> latched;
    if (rises) {
        OnRise(timeNs, next, addressChanged, reports);
    } else if (falls) {
        // The fall is judged against the old lines_, so it must run before lines_ takes the new
        // state.
        OnFall(timeNs, dataChanged && !read, addressChanged, reports);
        if (cycleAccepted_) {
            // The levels that stood while E was high; a line that moves in the
            // same instant as E's fall is a hold violation, not the value taken.
            latched = LatchedWrite{lines_.registerSelect, lines_.data, lines_.readWrite};
        }
        // Acceptance lasts for one pulse; the next rise decides afresh.
        cycleAccepted_ = false;
        // Kept because lines_ moves on, while a hold violation found later must still name the
        // cycle it spoils.
        lastCycle_ = lines_;
    } else {
        // Data that changes in the same instant as R/W turns to read is not counted as the port's.
        OnSteadyEnable(timeNs, dataChanged && !read && next.readWrite == BusDirection::Write,
                       addressChanged, reports);
    }

    // The change times are stored only after the handlers have run, since those measure from the
    // previous change and treat one in this same instant as 0.
    if (dataChanged) {
        dataChangedNs_ = timeNs;
    }
    for (std::size_t i = 0; i < AddressLines.size(); ++i) {
        if (addressChanged[i]) {
            addressChangedNs_[i] = timeNs;
        }
    }
    lines_ = next;
    return latched;
}

void BusTimingChecker::StartBusy(std::int64_t timeNs, std::int64_t durationNs) {
    busyFromNs_ = timeNs;
    busyUntilNs_ = timeNs + durationNs;
}

void BusTimingChecker::OnRise(std::int64_t timeNs, const BusLines& next,
                              const std::array<bool, 2>& addressChanged, ViolationSink* reports) {
    // Measured from rise to rise, ignored cycles included, as lastRiseNs_ is set whatever the
    // verdict. The first rise has nothing to be measured from.
    if (lastRiseNs_) {
        ReportBelow(reports, TimingRule::CycleTime, timeNs, timeNs - *lastRiseNs_,
                    limit::CycleTimeNs, next);
    }
    for (std::size_t i = 0; i < AddressLines.size(); ++i) {
        ReportBelow(reports, TimingRule::AddressSetup, timeNs,
                    addressChanged[i] ? 0 : timeNs - addressChangedNs_[i], limit::AddressSetupNs,
                    next, AddressLines[i]);
    }

    // Before the internal reset has ended the chip takes no instruction at
    // all, and while it runs the previous one it takes none but the busy
    // flag's read: in either case the cycle is reported and ignored.
    const bool busyFlagRead =
        next.readWrite == BusDirection::Read && next.registerSelect == Register::Instruction;
    // Tested first, so that this read passes both the reset and the busy check. BusInterface
    // starts no busy time for it, so the running instruction keeps its end.
    if (busyFlagRead) {
        cycleAccepted_ = true;
    } else if (timeNs < limit::PowerOnNs) {
        Report(reports, TimingRule::PowerOn, timeNs, timeNs, limit::PowerOnNs, next);
        cycleAccepted_ = false;
    } else if (timeNs < busyUntilNs_) {
        // With a busy time of 37000 ns, a rise 10000 ns into it reports 10000 measured of 37000
        // required. A rise exactly at the end is accepted.
        Report(reports, TimingRule::Busy, timeNs, timeNs - busyFromNs_, busyUntilNs_ - busyFromNs_,
               next);
        cycleAccepted_ = false;
    } else {
        cycleAccepted_ = true;
    }
    lastRiseNs_ = timeNs;
}

void BusTimingChecker::OnFall(std::int64_t timeNs, bool dataChanged,
                              const std::array<bool, 2>& addressChanged, ViolationSink* reports) {
    if (lastRiseNs_) {
        ReportBelow(reports, TimingRule::PulseWidth, timeNs, timeNs - *lastRiseNs_,
                    limit::PulseWidthNs, lines_);
    }
    if (lines_.readWrite == BusDirection::Write) {
        // Data last changed at 100 with E falling at 350 measures 250. Data that moves together
        // with the fall measures 0 here and is reported as a hold violation below as well.
        ReportBelow(reports, TimingRule::DataSetup, timeNs,
                    dataChanged ? 0 : timeNs - dataChangedNs_, limit::DataSetupNs, lines_);
    }
    if (dataChanged) {
        Report(reports, TimingRule::DataHold, timeNs, 0, limit::DataHoldNs, lines_);
    }
    for (std::size_t i = 0; i < AddressLines.size(); ++i) {
        if (addressChanged[i]) {
            Report(reports, TimingRule::AddressHold, timeNs, 0, limit::AddressHoldNs, lines_,
                   AddressLines[i]);
        }
    }
    lastFallNs_ = timeNs;
}

void BusTimingChecker::OnSteadyEnable(std::int64_t timeNs, bool dataChanged,
                                      const std::array<bool, 2>& addressChanged,
                                      ViolationSink* reports) {
    // E is the same before and after here, so high means that the pulse is still going on.
    if (lines_.enable) {
        const std::int64_t sinceRise = timeNs - lastRiseNs_.value_or(0);
        if (dataChanged) {
            Report(reports, TimingRule::DataWhileEnableHigh, timeNs, sinceRise, 0, lines_);
        }
        for (std::size_t i = 0; i < AddressLines.size(); ++i) {
            if (addressChanged[i]) {
                Report(reports, TimingRule::AddressWhileEnableHigh, timeNs, sinceRise, 0, lines_,
                       AddressLines[i]);
            }
        }
        return;
    }
    if (!lastFallNs_) {
        return;
    }
    // Every later change while E stays low is measured from the same fall, so only those soon
    // after it can break a hold time.
    const std::int64_t sinceFall = timeNs - *lastFallNs_;
    if (dataChanged) {
        ReportBelow(reports, TimingRule::DataHold, timeNs, sinceFall, limit::DataHoldNs,
                    lastCycle_);
    }
    for (std::size_t i = 0; i < AddressLines.size(); ++i) {
        if (addressChanged[i]) {
            ReportBelow(reports, TimingRule::AddressHold, timeNs, sinceFall, limit::AddressHoldNs,
                        lastCycle_, AddressLines[i]);
        }
    }
}

void BusTimingChecker::ReportBelow(ViolationSink* reports, TimingRule rule, std::int64_t timeNs,
                                   std::int64_t measuredNs, std::int64_t requiredNs,
                                   const BusLines& cycle, AddressLine line) {
    // A time that exactly meets the limit is no violation.
    if (measuredNs < requiredNs) {
        Report(reports, rule, timeNs, measuredNs, requiredNs, cycle, line);
    }
}

void BusTimingChecker::Report(ViolationSink* reports, TimingRule rule, std::int64_t timeNs,
                              std::int64_t measuredNs, std::int64_t requiredNs,
                              const BusLines& cycle, AddressLine line) {
    // Without a sink only the record is dropped; whether a cycle is accepted does not depend on
    // it.
    if (reports == nullptr) {
        return;
    }
    TimingViolation report;
    report.timeNs = timeNs;
    report.rule = rule;
    report.measuredNs = measuredNs;
    report.requiredNs = requiredNs;
    report.cycle = CycleOf(cycle);
    // Stays at the default RS for rules that concern neither address line, so it has meaning only
    // with the address rules.
    report.line = line;
    reports->Add(report);
}

} // namespace veldrin::module
