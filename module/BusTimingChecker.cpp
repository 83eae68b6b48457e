#include "module/BusTimingChecker.h"

#include "module/TimingRules.h"

namespace veldrin::module {

std::optional<LatchedWrite> BusTimingChecker::Observe(std::int64_t timeNs, BusLines next) {
    const bool dataChanged = next.data != lines_.data;
    const bool rsChanged = next.registerSelect != lines_.registerSelect;
    // R/W has the set-up and hold times of RS.
    const bool addressChanged = rsChanged || next.readWrite != lines_.readWrite;
    // In a read cycle the module, not the port, drives the data lines.
    const bool read = lines_.readWrite == BusDirection::Read;
    const bool rises = !lines_.enable && next.enable;
    const bool falls = lines_.enable && !next.enable;

    std::optional<LatchedWrite> latched;
    if (rises) {
        OnRise(timeNs, addressChanged, next.readWrite == BusDirection::Read);
    } else if (falls) {
        OnFall(timeNs, dataChanged && !read, addressChanged);
        if (cycleAccepted_) {
            // The levels that stood while E was high; a line that moves in the
            // same instant as E's fall is a hold violation, not the value taken.
            latched = LatchedWrite{lines_.registerSelect, lines_.data, lines_.readWrite};
        }
        cycleAccepted_ = false;
    } else {
        OnSteadyEnable(timeNs, dataChanged && !read && next.readWrite == BusDirection::Write,
                       rsChanged);
    }

    if (dataChanged) {
        dataChangedNs_ = timeNs;
    }
    if (rsChanged) {
        rsChangedNs_ = timeNs;
    }
    lines_ = next;
    return latched;
}

void BusTimingChecker::StartBusy(std::int64_t timeNs, std::int64_t durationNs) {
    busyFromNs_ = timeNs;
    busyUntilNs_ = timeNs + durationNs;
}

void BusTimingChecker::OnRise(std::int64_t timeNs, bool rsChanged, bool read) {
    if (lastRiseNs_) {
        ReportBelow(TimingRule::CycleTime, timeNs, timeNs - *lastRiseNs_, limit::CycleTimeNs);
    }
    ReportBelow(TimingRule::AddressSetup, timeNs, rsChanged ? 0 : timeNs - rsChangedNs_,
                limit::AddressSetupNs);

    // Before the internal reset has ended the chip takes no instruction at
    // all, and while it runs the previous one it may drop the new one: in
    // either case the write is reported and ignored.
    if (read) {
        cycleAccepted_ = true;
    } else if (timeNs < limit::PowerOnNs) {
        Report(TimingRule::PowerOn, timeNs, timeNs, limit::PowerOnNs);
        cycleAccepted_ = false;
    } else if (timeNs < busyUntilNs_) {
        Report(TimingRule::Busy, timeNs, timeNs - busyFromNs_, busyUntilNs_ - busyFromNs_);
        cycleAccepted_ = false;
    } else {
        cycleAccepted_ = true;
    }
    lastRiseNs_ = timeNs;
}

void BusTimingChecker::OnFall(std::int64_t timeNs, bool dataChanged, bool rsChanged) {
    if (lastRiseNs_) {
        ReportBelow(TimingRule::PulseWidth, timeNs, timeNs - *lastRiseNs_, limit::PulseWidthNs);
    }
    if (lines_.readWrite == BusDirection::Write) {
        ReportBelow(TimingRule::DataSetup, timeNs, dataChanged ? 0 : timeNs - dataChangedNs_,
                    limit::DataSetupNs);
    }
    if (dataChanged) {
        Report(TimingRule::DataHold, timeNs, 0, limit::DataHoldNs);
    }
    if (rsChanged) {
        Report(TimingRule::AddressHold, timeNs, 0, limit::AddressHoldNs);
    }
    lastFallNs_ = timeNs;
}

void BusTimingChecker::OnSteadyEnable(std::int64_t timeNs, bool dataChanged, bool rsChanged) {
    if (lines_.enable) {
        const std::int64_t sinceRise = timeNs - lastRiseNs_.value_or(0);
        if (dataChanged) {
            Report(TimingRule::DataWhileEnableHigh, timeNs, sinceRise, 0);
        }
        if (rsChanged) {
            Report(TimingRule::RsWhileEnableHigh, timeNs, sinceRise, 0);
        }
        return;
    }
    if (!lastFallNs_) {
        return;
    }
    const std::int64_t sinceFall = timeNs - *lastFallNs_;
    if (dataChanged) {
        ReportBelow(TimingRule::DataHold, timeNs, sinceFall, limit::DataHoldNs);
    }
    if (rsChanged) {
        ReportBelow(TimingRule::AddressHold, timeNs, sinceFall, limit::AddressHoldNs);
    }
}

void BusTimingChecker::ReportBelow(TimingRule rule, std::int64_t timeNs, std::int64_t measuredNs,
                                   std::int64_t requiredNs) {
    if (measuredNs < requiredNs) {
        Report(rule, timeNs, measuredNs, requiredNs);
    }
}

void BusTimingChecker::Report(TimingRule rule, std::int64_t timeNs, std::int64_t measuredNs,
                              std::int64_t requiredNs) {
    violations_.push_back({timeNs, rule, measuredNs, requiredNs});
}

} // namespace veldrin::module
