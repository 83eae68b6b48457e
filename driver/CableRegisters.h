#pragma once

#include "driver/Wiring.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace veldrin {

// The controller register that RS selects: low the instruction register (or
// the busy flag and address counter on a read), high the data register.
enum class RegisterSelect : bool { Instruction = false, Data = true };

// The levels the driver wants on the module's lines, and on the port's own
// lines that no module line takes.
struct LineLevels {
    bool enable = false;
    bool enable2 = false;
    RegisterSelect registerSelect = RegisterSelect::Instruction;
    bool read = false;     // R/W high: the module drives D0-D7 while E is high
    std::uint8_t data = 0; // D0-D7; a 4-bit cable carries D4-D7 only
    // Control bit 5: the port's data lines are turned to input.
    bool dataLinesIn = false;
    // Pin 16, where no module line is on it, is high while the panel runs
    // (a low INIT resets a printer) and low once the port is parked; every
    // other pin that no module line takes stays low.
    bool running = true;
};

// The data and control registers' values that put those levels on the pins,
// through the port's inversions. A line on a status pin cannot be driven
// and is left out.
struct RegisterValues {
    std::uint8_t data = 0;
    std::uint8_t control = 0;
};
[[nodiscard]] RegisterValues RegistersFor(const Wiring& wiring, const LineLevels& levels);

// The registers that carry at least one of the lines: a step of the bus
// writes these, the data register first.
struct RegisterSet {
    bool data = false;
    bool control = false;
};
[[nodiscard]] RegisterSet RegistersCarrying(const Wiring& wiring,
                                            std::initializer_list<ModuleLine> lines);
// Those that carry any of the data lines the cable wires.
[[nodiscard]] RegisterSet RegistersCarryingData(const Wiring& wiring);

// Whether a line the cable wires is high once the registers hold these
// values; a line on a status pin is never driven by the port.
[[nodiscard]] bool DrivenHigh(const Wiring& wiring, ModuleLine line, const RegisterValues& values);

// D0-D7 as the port reads them through the cable, from its data register (the
// data lines turned to input) and its status register; a line the cable
// grounds or puts on a control pin reads 0.
[[nodiscard]] std::uint8_t DataLinesRead(const Wiring& wiring, std::uint8_t dataRegister,
                                         std::uint8_t statusRegister);
// Whether reading the data lines needs the status register.
[[nodiscard]] bool ReadsStatus(const Wiring& wiring);

// Why the port cannot read the module through this cable, or nothing when it
// can: a read needs R/W on a pin; E, RS, R/W and E2 on control pins, since
// the data pins turn to input together; and every data line on a data or
// status pin.
[[nodiscard]] std::optional<std::string> WhyNoReads(const Wiring& wiring);

} // namespace veldrin
