#pragma once

#include "module/PinLevels.h"

#include "driver/Wiring.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::module {

// What can be wrong with a module on its cable, each as a real module with
// it behaves:
// - a data line stuck low (shorted to ground) or high (broken, so that the
//   module's pull-up holds it, or shorted to 5 V): the controller always
//   takes it so, and the port always reads it so;
// - two data lines swapped, both ways;
// - two data lines shorted together: where they differ the low one wins;
// - RS, E or R/W not connected: RS and R/W float high on the module's
//   pull-ups (every cycle reads, or takes data), E floats low (nothing is
//   ever latched);
// - no module on the cable: nothing takes or drives a line, the port reads
//   its data lines high;
// - a module without power: nothing is taken either, and its inputs' diodes
//   hold the data lines low.
enum class FaultKind : std::uint8_t {
    StuckLow,
    StuckHigh,
    Swapped,
    Shorted,
    NotConnected,
    NoModule,
    NoPower
};

struct ModuleFault {
    FaultKind kind = FaultKind::NoModule;
    // The data line (stuck, swapped, shorted) or the strobe (not connected).
    ModuleLine line = ModuleLine::D0;
    // The second data line of a swap or a short.
    ModuleLine other = ModuleLine::D0;

    // "D3 stuck low", "D0 and D1 swapped", "RS not connected", "no module".
    [[nodiscard]] std::string Name() const;
    // As --fault takes it: "low:D3", "swap:D0,D1", "open:RS", "no-module".
    [[nodiscard]] std::string Option() const;

    friend bool operator==(const ModuleFault&, const ModuleFault&) = default;
};

// The most faults a module has at once (the module's core holds as many).
inline constexpr std::size_t MostFaults = 8;

// The kinds as --fault takes them, one line each for --help.
struct FaultForm {
    std::string_view form;
    std::string_view about;
};
[[nodiscard]] std::vector<FaultForm> FaultForms();

// A fault read from --fault's value, or the one line that says what is wrong.
struct FaultChoice {
    std::optional<ModuleFault> fault;
    std::string error;
};
[[nodiscard]] FaultChoice ParseFault(std::string_view text);

// The data lines as the module's side puts them toward the pins: D0-D7 as
// bits, which of them are driven and which of those high.
struct DrivenLines {
    std::uint8_t driven = 0;
    std::uint8_t high = 0;
};

// The faults' effect, in the order given, over faults as plain data (the
// module's core holds them so): see FaultyWires.
[[nodiscard]] BusLines TakenThrough(std::span<const ModuleFault> faults, BusLines lines);
[[nodiscard]] DrivenLines DrivenThrough(std::span<const ModuleFault> faults,
                                        std::optional<std::uint8_t> byte);
[[nodiscard]] bool PoweredThrough(std::span<const ModuleFault> faults);

// The faults, in the order given, between the cable's lines and the
// controllers: what the controllers take of the lines the cable brings, and
// what reaches the cable of what they drive.
class FaultyWires {
public:
    explicit FaultyWires(std::vector<ModuleFault> faults = {}) : faults_(std::move(faults)) {}

    // The lines as the controllers take them.
    [[nodiscard]] BusLines Taken(BusLines lines) const;
    // The data lines toward the pins, from the byte the controllers drive
    // (none: they drive nothing).
    [[nodiscard]] DrivenLines Driven(std::optional<std::uint8_t> byte) const;
    // Whether a powered module is there at all: else the glass shows
    // nothing, not even the blocks of a module not yet initialised.
    [[nodiscard]] bool ModulePowered() const;

    [[nodiscard]] const std::vector<ModuleFault>& Faults() const { return faults_; }

private:
    std::vector<ModuleFault> faults_;
};

} // namespace veldrin::module
