#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace veldrin::e2e {

// One write as a stand-in port library recorded it.
struct RecordedWrite {
    std::uint16_t port = 0;
    int value = 0;         // as the routine received it: 0..255 when the byte arrived whole
    std::int64_t tick = 0; // the performance counter at the call
    std::string through;   // "io.dll PortOut" or "inpout32.dll Out32"
};

// What the stand-in libraries wrote to their record in one run of a program
// (tests/platform/windows/standins/PortCallLog.h has the lines).
struct PortRecord {
    std::vector<std::string> loaded; // the libraries, in the order they were loaded
    std::int64_t frequency = 0;      // the counter's ticks per second
    std::vector<int> driverAnswers;  // IsInpOutDriverOpen's answers
    std::vector<RecordedWrite> writes;
};

// Throws std::runtime_error naming the line that is not a record line.
[[nodiscard]] PortRecord ReadPortRecord(std::istream& in);

} // namespace veldrin::e2e
