#pragma once

#include "module/BusInterface.h"
#include "module/CableLines.h"
#include "module/ModuleFault.h"
#include "module/ModuleOptions.h"
#include "module/PinLevels.h"
#include "module/TimedPort.h"
#include "module/TimingViolation.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace veldrin::module {

// Everything that decides what a program reads from the port and what a
// write does to the module, as plain data: the port's data and control
// registers, the cable, and each controller behind its bus (its timing, its
// nibble pairing, its registers and RAM). EmulatedModule runs on one; a
// program's processes and the simulator share another in memory, so that a
// read answers in the program at once (see virtualport/wire/SharedPort.h).
// Its byte layout is the same for 32- and 64-bit builds.
//
// The functions below take a sink for the reports, or null
// where nobody keeps them (the program's side: the simulator reports them
// from its own). They use no heap and no exceptions, for the port libraries
// that carry a copy.
struct ModuleCore {
    std::array<BusInterface, 2> controllers;
    CablePins cable;
    std::uint8_t data = 0x00;
    std::uint8_t control = InvertedControlBits;
    std::uint8_t controllerCount = 1; // 2 on a 40x4 module
    std::uint8_t active = 0;          // the controller that last changed
    bool inContention = false;
    // What is wrong with the module (ModuleOptions::faults), in the order
    // given.
    std::uint8_t faultCount = 0;
    std::array<ModuleFault, MostFaults> faults{};
};

static_assert(std::is_trivially_copyable_v<ModuleCore>);
static_assert(std::is_standard_layout_v<ModuleCore>);
// The one layout, on i686 and x86-64 alike (their 64-bit numbers are 8-byte
// aligned in a structure on both): a 32-bit program shares it with a 64-bit
// simulator. A new member changes this figure on purpose.
static_assert(sizeof(ModuleCore) == 1136 && alignof(ModuleCore) == 8);

// The module as powered on, on the options' cable and oscillator.
[[nodiscard]] ModuleCore PoweredCore(const ModuleOptions& options);

// The connector's pins as the port's registers set them.
[[nodiscard]] PinLevels PortPins(const ModuleCore& core);

// Sets a register as a program's write does; the status register takes
// none (false).
bool SetRegister(ModuleCore& core, PortRegister reg, std::uint8_t value);

// The module takes the pins as they stand from timeNs on, set by the
// program's write or by the port's claim (`control`, the value it put
// back; one report tells what the claim's pulse did). Returns whether
// anything it shows changed (a report counts).
bool TakePins(ModuleCore& core, std::int64_t timeNs, PinLevels pins, PinSource source,
              std::uint8_t control, ViolationSink* reports);

// A program's write: SetRegister, then the module takes the port's pins.
bool WriteRegister(ModuleCore& core, PortRegister reg, std::uint8_t value, std::int64_t timeNs,
                   ViolationSink* reports);
// The port's claim puts `control` back on the control register (see
// TimedPort::WriteAtClaim).
bool WriteAtClaim(ModuleCore& core, std::uint8_t control, std::int64_t timeNs,
                  ViolationSink* reports);

// A program's read at timeNs, as a PC parallel port (SPP, or PS/2
// bidirectional) reads back:
// - data: the data register while the data lines drive out; with control
//   bit 5 set, the levels on pins 2-9 (high where nothing drives them);
// - status: pins 15, 13, 12, 10 and 11 as bits 3-7, bit 7 inverted at the
//   connector, bits 0-2 high; a pin nothing drives reads high;
// - control: the last value written, bits 6 and 7 reading set.
// The module drives the data lines it is wired to in a read cycle. `changed`
// is set when the read broke a rule (a look before tDDR).
[[nodiscard]] std::uint8_t ReadRegister(ModuleCore& core, PortRegister reg, std::int64_t timeNs,
                                        ViolationSink* reports, bool* changed = nullptr);

} // namespace veldrin::module
