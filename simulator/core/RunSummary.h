#pragma once

#include "module/TimingReports.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::sim {

// What the summary at a program's end tells, for a program run on the
// emulated module (veldrin-sim -- PROGRAM) and for one served on Windows
// (veldrin-sim.exe --serve): how it ended, how much it wrote, which timing
// rules it broke how often and how many of its writes a real module would
// have lost, and how close its strobes came to the limits.
struct RunFigures {
    std::string program;
    std::string ending; // "ended with status 0", "ended by signal 15 (Terminated)"
    std::int64_t writes = 0;
    std::int64_t droppedWrites = 0;
    module::TimingReports reports;
    std::optional<std::int64_t> shortestPulseNs; // E high
    std::optional<std::int64_t> shortestGapNs;   // E low between two pulses
    bool enableLeftHigh = false;
    // How often a process opened each real port device's stand-in, without
    // the port library (Linux).
    std::map<std::string, std::int64_t> devicesOpened;
};

// The summary's lines, each starting "veldrin-sim: ", e.g.
//   veldrin-sim: lcdtest ended with status 0 after 1234 port writes
//   veldrin-sim: timing: 2 reports: PWEH 1, busy 1
//   veldrin-sim: 1 write lost: a real module ignores a write while it is busy
//   veldrin-sim: shortest E pulse 1.020 us, shortest gap between pulses 40.110 us
//   veldrin-sim: 1 open of /dev/parport0 went around the port library and reached no port
[[nodiscard]] std::string RunSummary(const RunFigures& figures);

} // namespace veldrin::sim
