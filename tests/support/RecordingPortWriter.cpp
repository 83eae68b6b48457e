#include "tests/support/RecordingPortWriter.h"

#include <iomanip>

namespace veldrin::testing {

std::ostream& operator<<(std::ostream& out, const PortWrite& write) {
    const auto flags = out.flags();
    // A read that a ScriptedPortReader marked in the record: 0x100 above its port.
    constexpr std::uint16_t readMark = 0x100;
    out << (write.port == DataPort                ? "data"
            : write.port == ControlPort           ? "control"
            : write.port == readMark + DataPort   ? "read data"
            : write.port == readMark + StatusPort ? "read status"
                                                  : "port?")
        << "=0x" << std::hex << std::setw(2) << std::setfill('0') << int{write.value} << std::dec
        << " @" << write.tick;
    out.flags(flags);
    return out;
}

} // namespace veldrin::testing
