#pragma once

#include "module/TimingViolation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::virtualport {

// What the summary at a program's end tells: how it ended, how much it
// wrote, which timing rules it broke how often, and how close its strobes
// came to the limits.
struct RunFigures {
    std::string program;
    int exitStatus = 0;
    std::optional<int> signal; // the signal that ended it, if one did
    std::int64_t writes = 0;
    std::int64_t droppedWrites = 0;
    std::vector<module::TimingViolation> violations;
    std::optional<std::int64_t> shortestPulseNs; // E high
    std::optional<std::int64_t> shortestGapNs;   // E low between two pulses
    bool enableLeftHigh = false;
};

// The summary's lines, each starting "veldrin-sim: ", e.g.
//   veldrin-sim: lcdtest ended with status 0 after 1234 port writes
//   veldrin-sim: timing: 2 rules broken: busy 1 time, PWEH 1 time
//   veldrin-sim: shortest E pulse 1.020 us, shortest gap between pulses 40.110 us
[[nodiscard]] std::string RunSummary(const RunFigures& figures);

} // namespace veldrin::virtualport
