#pragma once

#include "check/CheckSequence.h"

#include "driver/DisplayDriver.h"
#include "module/EmulatedModule.h"

#include <memory>
#include <string>
#include <vector>

namespace veldrin::check {

// An emulated 16x2 module on the cable, long powered, with the given faults,
// driven by a driver of its own on a counter that moves a microsecond at
// each reading, so that the check's sequence runs in an instant: what a
// module with those faults answers to the check, and what its glass shows
// after it.
class SimulatedModule {
public:
    // How the port starts: as the driver leaves it, or as the kernel's ppdev
    // claim of a new handle does, control 0x0C (E high on most cables, R/W
    // high on some) before the first write.
    enum class Start { Quiet, AfterClaim };

    SimulatedModule(const Wiring& wiring, std::vector<module::ModuleFault> faults,
                    Start start = Start::Quiet);
    ~SimulatedModule();
    SimulatedModule(const SimulatedModule&) = delete;
    SimulatedModule& operator=(const SimulatedModule&) = delete;

    // The driver, prepared for the check, reading where the cable can.
    [[nodiscard]] DisplayDriver& Driver();
    [[nodiscard]] const module::EmulatedModule& Module() const;

    // The glass's rows as a person sees them, in UTF-8: the ROM's characters,
    // "█" for a cell all lit (a full CGRAM block, or the dark blocks of a
    // module not yet initialised), "▒" for a CGRAM cell partly lit, spaces
    // where nothing shows.
    [[nodiscard]] std::vector<std::string> Glass() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace veldrin::check
