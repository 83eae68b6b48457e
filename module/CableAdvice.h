#pragma once

#include "driver/Wiring.h"

#include <cstdint>
#include <optional>
#include <string>

namespace veldrin::module {

// How the write cycles on the module's enables went, for telling whether the
// cable is the program's: each write cycle, those with RS low (which the
// controller could take as an instruction), and those in which a line moved
// against E's edges (set-up and hold times, or a change while E was high),
// as when E shares its register with the lines it strobes. The cycles that
// the port's claim strobed are not counted.
struct CycleCounts {
    std::int64_t writeCycles = 0;
    std::int64_t instructionWrites = 0;
    std::int64_t faultyCycles = 0;

    CycleCounts& operator+=(const CycleCounts& other) {
        writeCycles += other.writeCycles;
        instructionWrites += other.instructionWrites;
        faultyCycles += other.faultyCycles;
        return *this;
    }
};

// The one line that says the cable does not seem to be the one the program
// drives, and which --wiring presets to try, once the program has written
// enough to tell: its pins changed `pinWrites` times with no write cycle that
// the controller could take as an instruction, or nearly every write cycle
// moved a line against E's edges. Nothing while the counts look like a
// program on its own cable, whatever its timing.
[[nodiscard]] std::optional<std::string>
AdviceOnCable(const CycleCounts& counts, std::int64_t pinWrites, const Wiring& wiring);

} // namespace veldrin::module
