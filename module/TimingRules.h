#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veldrin::module {

// The rules of the bus cycle that the bus-timing checker watches, and the
// other faults of the bus that the module reports beside them.
enum class TimingRule {
    CycleTime,              // tcycE: E rise to the next E rise
    PulseWidth,             // PWEH: E high
    AddressSetup,           // tAS: RS and R/W steady before E rises
    DataSetup,              // tDSW: data steady before E falls
    DataHold,               // tH: data steady after E falls
    AddressHold,            // tAH: RS and R/W steady after E falls
    Busy,                   // E rose before the last instruction had run
    PowerOn,                // E rose before the reset ended
    DataWhileEnableHigh,    // the data lines moved while E was high
    AddressWhileEnableHigh, // RS or R/W moved while E was high
    DataDelay,              // tDDR: the port read the data lines before they were valid
    BusContention,          // the port and the module drove the data lines at once
    InvalidRead,            // a data read straight after a data write, with no new address
    PortClaim,              // the port's claim put a control value on the pins that strobes E
    NibblesOutOfStep,       // the 4-bit bus took the halves of two bytes as one
};
inline constexpr std::size_t TimingRuleCount =
    static_cast<std::size_t>(TimingRule::NibblesOutOfStep) + 1;

// The line of a set-up or hold rule, or of one that moved while E was high.
enum class AddressLine : std::uint8_t { RS, RW };

// The rule's name as the datasheet writes it, or a few words where it has none.
[[nodiscard]] constexpr std::string_view RuleName(TimingRule rule) {
    switch (rule) {
    case TimingRule::CycleTime:
        return "tcycE";
    case TimingRule::PulseWidth:
        return "PWEH";
    case TimingRule::AddressSetup:
        return "tAS";
    case TimingRule::DataSetup:
        return "tDSW";
    case TimingRule::DataHold:
        return "tH";
    case TimingRule::AddressHold:
        return "tAH";
    case TimingRule::Busy:
        return "busy";
    case TimingRule::PowerOn:
        return "power-on";
    case TimingRule::DataWhileEnableHigh:
        return "data moved while E high";
    case TimingRule::AddressWhileEnableHigh:
        return "RS or R/W moved while E high";
    case TimingRule::DataDelay:
        return "tDDR";
    case TimingRule::BusContention:
        return "bus contention";
    case TimingRule::InvalidRead:
        return "read after write";
    case TimingRule::PortClaim:
        return "port's claim";
    case TimingRule::NibblesOutOfStep:
        return "nibbles out of step";
    }
    return "?";
}

// What a person reads the rule as, for a line that counts its repeats.
[[nodiscard]] constexpr std::string_view RuleMeaning(TimingRule rule) {
    switch (rule) {
    case TimingRule::CycleTime:
        return "E cycles shorter than the datasheet's";
    case TimingRule::PulseWidth:
        return "E pulses shorter than the datasheet's";
    case TimingRule::AddressSetup:
        return "RS or R/W set too late before E rose";
    case TimingRule::DataSetup:
        return "data set too late before E fell";
    case TimingRule::DataHold:
        return "data moved too soon after E fell";
    case TimingRule::AddressHold:
        return "RS or R/W moved too soon after E fell";
    case TimingRule::Busy:
        return "cycles while the controller was busy";
    case TimingRule::PowerOn:
        return "cycles before the power-on reset ended";
    case TimingRule::DataWhileEnableHigh:
        return "data moved while E was high";
    case TimingRule::AddressWhileEnableHigh:
        return "RS or R/W moved while E was high";
    case TimingRule::DataDelay:
        return "reads before the data lines were valid";
    case TimingRule::BusContention:
        return "the port and the module both driving the data lines";
    case TimingRule::InvalidRead:
        return "data reads straight after a data write";
    case TimingRule::PortClaim:
        return "claims of the port that strobe E";
    case TimingRule::NibblesOutOfStep:
        return "the 4-bit bus out of step";
    }
    return "?";
}

// The HD44780U's write and read cycles at 4.5-5.5 V, in nanoseconds.
namespace limit {
inline constexpr std::int64_t CycleTimeNs = 500;
inline constexpr std::int64_t PulseWidthNs = 230;
inline constexpr std::int64_t AddressSetupNs = 40;
inline constexpr std::int64_t DataSetupNs = 80;
inline constexpr std::int64_t DataHoldNs = 10;
inline constexpr std::int64_t AddressHoldNs = 10;
// From E's rise in a read cycle to valid data on D0-D7.
inline constexpr std::int64_t DataDelayNs = 160;
// From power (4.5 V) to the first instruction the chip may take.
inline constexpr std::int64_t PowerOnNs = 15'000'000;
} // namespace limit

} // namespace veldrin::module
