#include "module/BusInterface.h"

#include "module/TimingRules.h"

#include <algorithm>

namespace veldrin::module {

namespace {

constexpr int NibbleBits = 4;
constexpr std::uint8_t HighNibble = 0xF0;

// Function set (0 0 1 DL N F x x) with DL=1: the datasheet's initialisation
// by instruction sends it as single 0x3 nibbles to bring a 4-bit bus of any
// phase back to 8 bits, so two 0x3 halves taken as one byte are how the bus
// finds its step again, not how it loses it.
constexpr bool IsEightBitFunctionSet(std::uint8_t byte) {
    return (byte & 0xE0) == 0x20 && (byte & 0x10) != 0;
}

// Instructions after which a data read reads the RAM at the address again:
// set CGRAM or DDRAM address (0 1 A A A A A A, 1 A A A A A A A), clear
// (0000 0001), home (0000 001x), and a cursor shift (0001 0 R/L x x) in the
// DDRAM.
bool SetsAddress(std::uint8_t byte, bool addressingCgram) {
    constexpr std::uint8_t ShiftMask = 0xF8;
    constexpr std::uint8_t CursorShift = 0x10;
    return byte >= 0x40 || (byte >= 0x01 && byte <= 0x03) ||
           ((byte & ShiftMask) == CursorShift && !addressingCgram);
}

// The rules of the cycle itself, whose breaking in nearly every cycle points
// at a cable that puts E in one register with the lines it strobes.
bool IsCycleRule(TimingRule rule) {
    switch (rule) {
    case TimingRule::AddressSetup:
    case TimingRule::AddressHold:
    case TimingRule::DataSetup:
    case TimingRule::DataHold:
    case TimingRule::DataWhileEnableHigh:
    case TimingRule::AddressWhileEnableHigh:
        return true;
    default:
        return false;
    }
}

// A 4-bit byte whose second half came this long after its first, and four
// times as long as the first came after the cycle before it or the next
// cycle came after it, was most likely made from the halves of two bytes:
// programs send a byte's two halves back to back and wait between bytes.
// The report comes when the next half was lost to the busy time of that
// byte (which puts the bus back in step), or when two such bytes come in a
// row: a program preempted between the halves of one byte makes none.
constexpr std::int64_t HalvesApartNs = 10'000;
constexpr std::int64_t HalvesApartFactor = 4;
constexpr int SteadyBytesToClear = 2;

} // namespace

bool BusInterface::Observe(std::int64_t timeNs, BusLines lines, PinSource source,
                           ViolationSink* reports) {
    const BusLines before = lines_;
    const bool rises = !before.enable && lines.enable;
    const bool falls = before.enable && !lines.enable;
    if (rises) {
        previousRiseNs_ = riseNs_;
        riseNs_ = timeNs;
        earlyReadReported_ = false;
        cycleFaulty_ = false;
        claimPulse_ = source == PinSource::PortClaim;
        risingNibble_ = !FourBit() ? Nibble::Whole : secondNibble_ ? Nibble::Low : Nibble::High;
    }
    lines_ = lines;
    // The checker's reports are looked at here, whoever keeps them.
    ReportBuffer fresh;
    const auto cycle = checker_.Observe(timeNs, lines, &fresh);
    if (rises && pendingPair_) {
        bool nextLost = false;
        for (std::size_t i = 0; i < fresh.Count(); ++i) {
            const TimingRule rule = fresh.At(i).rule;
            nextLost = nextLost || rule == TimingRule::Busy || rule == TimingRule::PowerOn;
        }
        JudgePair(*pendingPair_, timeNs - pendingPair_->secondRiseNs, nextLost, reports);
        pendingPair_.reset();
    }
    if (!claimPulse_) {
        for (std::size_t i = 0; i < fresh.Count(); ++i) {
            TimingViolation report = fresh.At(i);
            Enrich(report);
            cycleFaulty_ = cycleFaulty_ || IsCycleRule(report.rule);
            if (reports != nullptr) {
                reports->Add(report);
            }
        }
    }
    if (!falls) {
        return false;
    }
    if (!claimPulse_ && before.readWrite == BusDirection::Write) {
        ++counts_.writeCycles;
        counts_.instructionWrites += before.registerSelect == Register::Instruction ? 1 : 0;
        counts_.faultyCycles += cycleFaulty_ ? 1 : 0;
    }
    const bool changed = cycle && Take(timeNs, *cycle, reports);
    claimPulse_ = false;
    return changed;
}

void BusInterface::Enrich(TimingViolation& report) const {
    BusCycle& cycle = report.cycle;
    cycle.nibble = risingNibble_;
    if (risingNibble_ == Nibble::High) {
        cycle.byte = static_cast<std::uint8_t>(cycle.byte & HighNibble);
    } else if (risingNibble_ == Nibble::Low) {
        cycle.byte = static_cast<std::uint8_t>(highNibble_ | (cycle.byte >> NibbleBits));
    }
    if (report.rule == TimingRule::Busy) {
        report.running = running_;
    }
}

bool BusInterface::Take(std::int64_t timeNs, const LatchedWrite& cycle, ViolationSink* reports) {
    if (FourBit() && !secondNibble_) {
        secondNibble_ = true;
        highNibble_ = static_cast<std::uint8_t>(cycle.data & HighNibble);
        firstNibbleRiseNs_ = riseNs_;
        beforeFirstNibbleNs_ = previousRiseNs_;
        firstNibbleRead_ = cycle.direction == BusDirection::Read;
        return false;
    }
    const bool pairedHalves = FourBit();
    secondNibble_ = false;
    const std::uint8_t addressBefore = controller_.State().addressCounter;
    if (cycle.direction == BusDirection::Read) {
        if (cycle.registerSelect == Register::Instruction) {
            return false;
        }
        WatchReadAfterWrite(timeNs, cycle, 0, reports);
        controller_.StepAfterDataRead();
        addressBefore_ = addressBefore;
        running_ = Execution{
            {BusDirection::Read, Register::Data, 0, Nibble::Whole}, oscillatorKhz_, claimPulse_};
        checker_.StartBusy(timeNs, Hd44780::ExecutionTimeNs(Register::Data, 0, oscillatorKhz_));
        return true;
    }
    const std::uint8_t byte =
        pairedHalves ? static_cast<std::uint8_t>(highNibble_ | (cycle.data >> NibbleBits))
                     : cycle.data;
    if (pairedHalves && !firstNibbleRead_) {
        WatchNibblePairs(timeNs, cycle.registerSelect, byte);
    }
    WatchReadAfterWrite(timeNs, cycle, byte, reports);
    const bool changed = controller_.Execute(cycle.registerSelect, byte);
    addressBefore_ = addressBefore;
    running_ = Execution{{BusDirection::Write, cycle.registerSelect, byte, Nibble::Whole},
                         oscillatorKhz_,
                         claimPulse_};
    checker_.StartBusy(timeNs,
                       Hd44780::ExecutionTimeNs(cycle.registerSelect, byte, oscillatorKhz_));
    return changed;
}

void BusInterface::WatchNibblePairs(std::int64_t timeNs, Register registerSelect,
                                    std::uint8_t byte) {
    if (registerSelect == Register::Instruction && IsEightBitFunctionSet(byte)) {
        pendingPair_.reset();
        mixedBefore_.reset();
        steadyPairs_ = 0;
        outOfStep_ = false;
        return;
    }
    pendingPair_ = CompletedPair{timeNs,
                                 {BusDirection::Write, registerSelect, byte, Nibble::Whole},
                                 riseNs_ - firstNibbleRiseNs_,
                                 firstNibbleRiseNs_ - beforeFirstNibbleNs_,
                                 riseNs_};
}

void BusInterface::JudgePair(const CompletedPair& pair, std::int64_t afterNs, bool nextLost,
                             ViolationSink* reports) {
    const bool mixed =
        pair.halvesNs >= HalvesApartNs && (pair.halvesNs >= HalvesApartFactor * pair.leadNs ||
                                           pair.halvesNs >= HalvesApartFactor * afterNs);
    if (!mixed) {
        mixedBefore_.reset();
        if (++steadyPairs_ >= SteadyBytesToClear) {
            outOfStep_ = false;
        }
        return;
    }
    steadyPairs_ = 0;
    TimingViolation report;
    report.timeNs = pair.timeNs;
    report.rule = TimingRule::NibblesOutOfStep;
    report.cycle = pair.cycle;
    if ((nextLost || mixedBefore_) && !outOfStep_) {
        if (reports != nullptr) {
            reports->Add(mixedBefore_.value_or(report));
        }
        outOfStep_ = true;
    }
    mixedBefore_ = report;
}

void BusInterface::WatchReadAfterWrite(std::int64_t timeNs, const LatchedWrite& cycle,
                                       std::uint8_t byte, ViolationSink* reports) {
    if (cycle.direction == BusDirection::Read) {
        if (afterDataWrite_ && reports != nullptr) {
            TimingViolation report;
            report.timeNs = timeNs;
            report.rule = TimingRule::InvalidRead;
            report.cycle = {BusDirection::Read, Register::Data, 0, Nibble::Whole};
            reports->Add(report);
        }
        afterDataWrite_ = false;
    } else if (cycle.registerSelect == Register::Data) {
        afterDataWrite_ = true;
    } else if (SetsAddress(byte, controller_.State().addressingCgram)) {
        afterDataWrite_ = false;
    }
}

bool BusInterface::Driving() const {
    return lines_.enable && lines_.readWrite == BusDirection::Read;
}

BusyAndAddress BusInterface::BusyAndAddressAt(std::int64_t timeNs) const {
    const bool updated =
        timeNs >= checker_.BusyUntilNs() + Hd44780::AddressUpdateNs(oscillatorKhz_);
    return {checker_.BusyAt(timeNs), updated ? controller_.State().addressCounter : addressBefore_};
}

std::optional<std::int64_t> BusInterface::NextChangeAfter(std::int64_t timeNs) const {
    std::optional<std::int64_t> next;
    const auto consider = [&next, timeNs](std::int64_t at) {
        if (at > timeNs && (!next || at < *next)) {
            next = at;
        }
    };
    consider(limit::PowerOnNs);
    consider(checker_.BusyUntilNs());
    consider(checker_.BusyUntilNs() + Hd44780::AddressUpdateNs(oscillatorKhz_));
    return next;
}

std::uint8_t BusInterface::ReadOut(std::int64_t timeNs) const {
    const std::uint8_t byte = controller_.ReadOut(lines_.registerSelect, BusyAndAddressAt(timeNs));
    if (!FourBit()) {
        return byte;
    }
    // The 4-bit bus carries the high half first, each half on D4-D7.
    return secondNibble_ ? static_cast<std::uint8_t>(byte << NibbleBits)
                         : static_cast<std::uint8_t>(byte & HighNibble);
}

std::optional<std::uint8_t> BusInterface::DrivenAt(std::int64_t timeNs, ViolationSink* reports) {
    if (!Driving()) {
        return std::nullopt;
    }
    if (timeNs - riseNs_ < limit::DataDelayNs) {
        if (!earlyReadReported_ && !claimPulse_) {
            if (reports != nullptr) {
                TimingViolation report;
                report.timeNs = timeNs;
                report.rule = TimingRule::DataDelay;
                report.measuredNs = timeNs - riseNs_;
                report.requiredNs = limit::DataDelayNs;
                report.cycle = {lines_.readWrite, lines_.registerSelect, 0, Nibble::Whole};
                Enrich(report);
                reports->Add(report);
            }
            earlyReadReported_ = true; // once a cycle, however many registers it reads
        }
        return std::nullopt;
    }
    return ReadOut(timeNs);
}

} // namespace veldrin::module
