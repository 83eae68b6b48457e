#pragma once

#include "module/PinLevels.h"

#include "driver/Wiring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace veldrin::module {

// A cable as plain numbers, for memory that several processes share: the
// connector pin of each module line by ModuleLine, 0 for a line tied to
// ground. A pin outside 1-17 is taken as ground too.
struct CablePins {
    std::array<std::uint8_t, ModuleLineCount> pins{};

    [[nodiscard]] std::optional<int> PinOf(ModuleLine line) const {
        const std::uint8_t pin = pins[static_cast<std::size_t>(line)];
        return pin >= 1 && pin <= 17 ? std::optional<int>(pin) : std::nullopt;
    }
};

[[nodiscard]] CablePins CablePinsOf(const Wiring& wiring);

// The level the port's outputs put on a pin: the data register on pins 2-9
// while the data lines drive out, the control register (with the port's
// inversions) on pins 1, 14, 16 and 17. An input the port does not drive
// reads high at the module, whose inputs have pull-ups.
[[nodiscard]] bool PortDrivesHigh(PinLevels pins, int pin);

// The module's lines as a cable sets them from the port's pins; a grounded
// line is low.
[[nodiscard]] BusLines LinesOn(const CablePins& cable, PinLevels pins);
[[nodiscard]] BusLines LinesOn(const Wiring& wiring, PinLevels pins);
// One of those lines alone, for a reader that follows one at every write.
[[nodiscard]] bool LineHighOn(const CablePins& cable, PinLevels pins, ModuleLine line);

} // namespace veldrin::module
