#include "module/BusInterface.h"

#include "module/TimingRules.h"

namespace veldrin::module {

namespace {

constexpr int NibbleBits = 4;
constexpr std::uint8_t HighNibble = 0xF0;

} // namespace

bool BusInterface::Observe(std::int64_t timeNs, BusLines lines) {
    if (!lines_.enable && lines.enable) {
        riseNs_ = timeNs;
        earlyReadReported_ = false;
    }
    lines_ = lines;
    const auto cycle = checker_.Observe(timeNs, lines);
    return cycle && Take(timeNs, *cycle);
}

bool BusInterface::Take(std::int64_t timeNs, const LatchedWrite& cycle) {
    const bool fourBit = !controller_.State().eightBitBus;
    if (fourBit && !secondNibble_) {
        secondNibble_ = true;
        highNibble_ = static_cast<std::uint8_t>(cycle.data & HighNibble);
        return false;
    }
    secondNibble_ = false;
    if (cycle.direction == BusDirection::Read) {
        if (cycle.registerSelect == Register::Instruction) {
            return false;
        }
        controller_.StepAfterDataRead();
        checker_.StartBusy(timeNs, Hd44780::ExecutionTimeNs(Register::Data, 0, oscillatorKhz_));
        return true;
    }
    const std::uint8_t byte =
        fourBit ? static_cast<std::uint8_t>(highNibble_ | (cycle.data >> NibbleBits)) : cycle.data;
    const bool changed = controller_.Execute(cycle.registerSelect, byte);
    checker_.StartBusy(timeNs,
                       Hd44780::ExecutionTimeNs(cycle.registerSelect, byte, oscillatorKhz_));
    return changed;
}

bool BusInterface::Driving() const {
    return lines_.enable && lines_.readWrite == BusDirection::Read;
}

std::uint8_t BusInterface::ReadOut(std::int64_t timeNs) const {
    const std::uint8_t byte = controller_.ReadOut(lines_.registerSelect, checker_.BusyAt(timeNs));
    if (controller_.State().eightBitBus) {
        return byte;
    }
    // The 4-bit bus carries the high half first, each half on D4-D7.
    return secondNibble_ ? static_cast<std::uint8_t>(byte << NibbleBits)
                         : static_cast<std::uint8_t>(byte & HighNibble);
}

std::optional<std::uint8_t> BusInterface::DrivenAt(std::int64_t timeNs) {
    if (!Driving()) {
        return std::nullopt;
    }
    if (timeNs - riseNs_ < limit::DataDelayNs) {
        if (!earlyReadReported_) {
            earlyReads_.push_back(
                {timeNs, TimingRule::DataDelay, timeNs - riseNs_, limit::DataDelayNs});
            earlyReadReported_ = true; // once a cycle, however many registers it reads
        }
        return std::nullopt;
    }
    return ReadOut(timeNs);
}

std::vector<TimingViolation> BusInterface::TakeViolations() {
    const auto& all = checker_.Violations();
    std::vector<TimingViolation> fresh(all.begin() + static_cast<std::ptrdiff_t>(violationsTaken_),
                                       all.end());
    violationsTaken_ = all.size();
    fresh.insert(fresh.end(), earlyReads_.begin(), earlyReads_.end());
    earlyReads_.clear();
    return fresh;
}

} // namespace veldrin::module
