#pragma once

#include <string>

namespace veldrin::sim {

class EmulatedModule;

// The module's visible lines as the echo prints them, in UTF-8: each row
// between '|' characters, as many characters wide as the module, one line
// each. The glass is dark while the display is off, whatever the DDRAM
// holds, so the rows are blank then.
[[nodiscard]] std::string EchoLines(const EmulatedModule& module);

} // namespace veldrin::sim
