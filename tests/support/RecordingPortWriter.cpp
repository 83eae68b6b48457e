#include "tests/support/RecordingPortWriter.h"

#include <iomanip>

namespace veldrin::testing {

std::ostream& operator<<(std::ostream& out, const PortWrite& write) {
    const auto flags = out.flags();
    out << (write.port == DataPort      ? "data"
            : write.port == ControlPort ? "control"
                                        : "port?")
        << "=0x" << std::hex << std::setw(2) << std::setfill('0') << int{write.value} << std::dec
        << " @" << write.tick;
    out.flags(flags);
    return out;
}

} // namespace veldrin::testing
