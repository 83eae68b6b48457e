#pragma once

#include <cstdint>
#include <string_view>

namespace veldrin::module {

// The rules of the write cycle that the bus-timing checker watches.
enum class TimingRule {
    CycleTime,           // tcycE: E rise to the next E rise
    PulseWidth,          // PWEH: E high
    AddressSetup,        // tAS: RS steady before E rises
    DataSetup,           // tDSW: data steady before E falls
    DataHold,            // tH: data steady after E falls
    AddressHold,         // tAH: RS steady after E falls
    Busy,                // E rose before the last write ran
    PowerOn,             // E rose before the reset ended
    DataWhileEnableHigh, // the data lines moved while E was high
    RsWhileEnableHigh,   // RS moved while E was high
    DataDelay,           // tDDR: the port read the data lines before they were valid
    BusContention,       // the port and the module drove the data lines at once
};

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
        return "data changed while E high";
    case TimingRule::RsWhileEnableHigh:
        return "RS changed while E high";
    case TimingRule::DataDelay:
        return "tDDR";
    case TimingRule::BusContention:
        return "bus contention";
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
