#include "module/ModuleCore.h"

#include <algorithm>
#include <optional>
#include <span>

namespace veldrin::module {

namespace {

constexpr int DataLines = 8;
constexpr std::uint8_t ControlReadBackBits = 0xC0; // bits 6-7 read set
constexpr std::uint8_t StatusUnusedBits = 0x07;    // bits 0-2 read high
constexpr std::uint8_t BusyBit = 0x80;             // pin 11, inverted at the connector

// Status bits 3-7 by the pin each reads.
struct StatusInput {
    int pin;
    std::uint8_t bit;
};
constexpr StatusInput StatusInputs[] = {{15, 0x08}, {13, 0x10}, {12, 0x20}, {10, 0x40}, {11, 0x80}};

// The connector pins that the module drives at a moment, by pin number (bit
// n is pin n): where a cable puts a data line and the module outputs it.
struct DrivenPins {
    std::uint32_t driven = 0;
    std::uint32_t high = 0;
};

bool High(DrivenPins pins, int pin) {
    const std::uint32_t mask = 1U << pin;
    return (pins.driven & mask) == 0 || (pins.high & mask) != 0;
}

// The controllers there are, however many a shared copy claims.
std::size_t Count(const ModuleCore& core) {
    return std::clamp<std::size_t>(core.controllerCount, 1, core.controllers.size());
}

// Counts the reports on their way to the sink, if there is one.
struct CountingSink final : ViolationSink {
    explicit CountingSink(ViolationSink* inner) : inner(inner) {}
    void Add(const TimingViolation& report) override {
        ++count;
        if (inner != nullptr) {
            inner->Add(report);
        }
    }
    ViolationSink* inner;
    int count = 0;
};

// The module's faults, however many a shared copy claims.
std::span<const ModuleFault> Faults(const ModuleCore& core) {
    return {core.faults.data(), std::min<std::size_t>(core.faultCount, core.faults.size())};
}

// What the controllers drive, through the faulty wires and the cable.
DrivenPins DrivenAt(ModuleCore& core, std::int64_t timeNs, ViolationSink* reports) {
    std::optional<std::uint8_t> byte;
    for (std::size_t i = 0; i < Count(core); ++i) {
        if (const auto own = core.controllers[i].DrivenAt(timeNs, reports)) {
            byte = static_cast<std::uint8_t>(byte.value_or(0) | *own);
        }
    }
    const DrivenLines lines = DrivenThrough(Faults(core), byte);
    DrivenPins driven;
    for (int bit = 0; bit < DataLines; ++bit) {
        const auto pin = core.cable.PinOf(DataLine(bit));
        if (pin && ((lines.driven >> bit) & 1) != 0) {
            driven.driven |= 1U << *pin;
            if ((lines.high >> bit) & 1) {
                driven.high |= 1U << *pin;
            }
        }
    }
    return driven;
}

bool InClaimPulse(const ModuleCore& core) {
    for (std::size_t i = 0; i < Count(core); ++i) {
        if (core.controllers[i].InClaimPulse()) {
            return true;
        }
    }
    return false;
}

// Both sides on the data lines: the port drives pins 2-9 while a
// controller reads out onto a data line wired there. The claim's own report
// tells of the contention its pulse causes.
bool CheckContention(ModuleCore& core, std::int64_t timeNs, PinLevels pins, const BusLines& lines,
                     ViolationSink* reports) {
    bool moduleDrives = false;
    for (std::size_t i = 0; i < Count(core); ++i) {
        moduleDrives = moduleDrives || core.controllers[i].Driving();
    }
    bool sharedPin = false;
    for (int bit = 0; bit < DataLines; ++bit) {
        const auto pin = core.cable.PinOf(DataLine(bit));
        sharedPin = sharedPin || (pin && IsDataPin(*pin));
    }
    const bool contention = moduleDrives && sharedPin && !pins.dataLinesIn;
    const bool starts = contention && !core.inContention;
    core.inContention = contention;
    if (!starts || InClaimPulse(core)) {
        return false;
    }
    if (reports != nullptr) {
        TimingViolation report;
        report.timeNs = timeNs;
        report.rule = TimingRule::BusContention;
        report.cycle = {lines.readWrite, lines.registerSelect, 0, Nibble::Whole};
        reports->Add(report);
    }
    return true;
}

} // namespace

ModuleCore PoweredCore(const ModuleOptions& options) {
    ModuleCore core;
    core.controllerCount = IsTwoControllerSize(options.columns, options.lines) ? 2 : 1;
    for (BusInterface& controller : core.controllers) {
        controller = BusInterface(options.oscillatorKhz);
    }
    core.cable = CablePinsOf(options.wiring);
    // EmulatedModule refuses more faults than the core holds.
    const std::size_t faults = std::min(options.faults.size(), core.faults.size());
    std::copy_n(options.faults.begin(), faults, core.faults.begin());
    core.faultCount = static_cast<std::uint8_t>(faults);
    return core;
}

PinLevels PortPins(const ModuleCore& core) {
    return {core.data, ControlPinsFor(core.control), (core.control & ControlDataInputBit) != 0};
}

bool SetRegister(ModuleCore& core, PortRegister reg, std::uint8_t value) {
    switch (reg) {
    case PortRegister::Data:
        core.data = value;
        return true;
    case PortRegister::Control:
        core.control = value;
        return true;
    case PortRegister::Status:
        break; // an input register: nothing to set
    }
    return false;
}

bool TakePins(ModuleCore& core, std::int64_t timeNs, PinLevels pins, PinSource source,
              std::uint8_t control, ViolationSink* reports) {
    const BusLines lines = TakenThrough(Faults(core), LinesOn(core.cable, pins));
    // The controllers' reports follow the claim's and a contention this
    // write starts.
    ReportBuffer controllersReports;
    ViolationSink* own = reports != nullptr ? &controllersReports : nullptr;
    bool changed = false;
    bool claimStrobes = false;
    for (std::size_t i = 0; i < Count(core); ++i) {
        BusLines mine = lines;
        mine.enable = i == 0 ? lines.enable : lines.enable2;
        if (core.controllers[i].Observe(timeNs, mine, source, own)) {
            changed = true;
            core.active = static_cast<std::uint8_t>(i);
        }
        claimStrobes =
            claimStrobes || (source == PinSource::PortClaim && core.controllers[i].InClaimPulse());
    }
    if (claimStrobes) {
        // One report for all the claim's pulse does: what it broke is the
        // claim's, not the program's.
        if (reports != nullptr) {
            TimingViolation claim;
            claim.timeNs = timeNs;
            claim.rule = TimingRule::PortClaim;
            claim.cycle = {lines.readWrite, lines.registerSelect, lines.data, Nibble::Whole};
            claim.control = control;
            reports->Add(claim);
        }
        changed = true;
    }
    changed = CheckContention(core, timeNs, pins, lines, reports) || changed;
    if (reports != nullptr) {
        for (std::size_t i = 0; i < controllersReports.Count(); ++i) {
            reports->Add(controllersReports.At(i));
        }
        changed = changed || controllersReports.Count() > 0;
    }
    return changed;
}

bool WriteRegister(ModuleCore& core, PortRegister reg, std::uint8_t value, std::int64_t timeNs,
                   ViolationSink* reports) {
    return SetRegister(core, reg, value) &&
           TakePins(core, timeNs, PortPins(core), PinSource::Program, 0, reports);
}

bool WriteAtClaim(ModuleCore& core, std::uint8_t control, std::int64_t timeNs,
                  ViolationSink* reports) {
    core.control = control;
    return TakePins(core, timeNs, PortPins(core), PinSource::PortClaim, control, reports);
}

std::uint8_t ReadRegister(ModuleCore& core, PortRegister reg, std::int64_t timeNs,
                          ViolationSink* reports, bool* changed) {
    if (reg == PortRegister::Control) {
        return static_cast<std::uint8_t>(ControlReadBackBits | core.control);
    }
    if (reg == PortRegister::Data && (core.control & ControlDataInputBit) == 0) {
        return core.data;
    }
    CountingSink counted(reports);
    const DrivenPins pins = DrivenAt(core, timeNs, reports != nullptr ? &counted : nullptr);
    if (changed != nullptr) {
        *changed = counted.count > 0;
    }
    std::uint8_t value = 0;
    if (reg == PortRegister::Data) {
        for (int bit = 0; bit < DataLines; ++bit) {
            if (High(pins, bit + 2)) {
                value = static_cast<std::uint8_t>(value | (1U << bit));
            }
        }
        return value;
    }
    value = StatusUnusedBits;
    for (const StatusInput input : StatusInputs) {
        if (High(pins, input.pin)) {
            value = static_cast<std::uint8_t>(value | input.bit);
        }
    }
    return static_cast<std::uint8_t>(value ^ BusyBit);
}

} // namespace veldrin::module
