#pragma once

#include "tests/e2e/windows/PortRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veldrin::e2e {

// One write the panel makes, and the least time before it that its waits
// ask for, counted from the write before (0 for the first).
struct ExpectedWrite {
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    std::int64_t leastGapUs = 0;
};

// The writes that the panel core (the same code the Linux panel runs) makes
// for `operations`, in order, each one of: load, initialize, send:TEXT (UTF-8),
// newline, clear, home, timedate, unload. The driver sends text in
// Windows-1252, the ANSI code page the test runs Wine under.
//
// The time and date that timedate shows depend on the moment; they are
// taken from the recorded writes at the place where that operation's text
// stands, and the whole operation is then made with them, so the comparison
// still checks every byte and every wait around them.
//
// Throws std::invalid_argument for an unknown operation.
[[nodiscard]] std::vector<ExpectedWrite>
ExpectedWritesFor(const std::vector<std::string>& operations, const PortRecord& record);

} // namespace veldrin::e2e
