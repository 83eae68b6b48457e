#pragma once

#include <cstdint>
#include <string_view>

namespace veldrin::sim {

// The names under which TimingViolation reports each broken rule.
namespace rule {
inline constexpr std::string_view CycleTime = "tcycE";  // E rise to the next E rise
inline constexpr std::string_view PulseWidth = "PWEH";  // E high
inline constexpr std::string_view AddressSetup = "tAS"; // RS steady before E rises
inline constexpr std::string_view DataSetup = "tDSW";   // data steady before E falls
inline constexpr std::string_view DataHold = "tH";      // data steady after E falls
inline constexpr std::string_view AddressHold = "tAH";  // RS steady after E falls
inline constexpr std::string_view Busy = "busy";        // E rose before the last write ran
inline constexpr std::string_view PowerOn = "power-on"; // E rose before the reset ended
inline constexpr std::string_view DataWhileEnableHigh = "data changed while E high";
inline constexpr std::string_view RsWhileEnableHigh = "RS changed while E high";
} // namespace rule

// The HD44780U's write cycle at 4.5-5.5 V, in nanoseconds.
namespace limit {
inline constexpr std::int64_t CycleTimeNs = 500;
inline constexpr std::int64_t PulseWidthNs = 230;
inline constexpr std::int64_t AddressSetupNs = 40;
inline constexpr std::int64_t DataSetupNs = 80;
inline constexpr std::int64_t DataHoldNs = 10;
inline constexpr std::int64_t AddressHoldNs = 10;
// From power (4.5 V) to the first instruction the chip may take.
inline constexpr std::int64_t PowerOnNs = 15'000'000;
} // namespace limit

} // namespace veldrin::sim
