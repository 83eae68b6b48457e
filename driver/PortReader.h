#pragma once

#include <cstdint>

namespace veldrin {

// The one way a register of an I/O port is read: the data register (its pins
// once control bit 5 has turned the data lines to input, else what was last
// written) or the status register (pins 10-13 and 15). A port writer that can
// also read implements it beside PortWriter; one that cannot reach the
// hardware throws.
class PortReader {
public:
    virtual ~PortReader() = default;
    [[nodiscard]] virtual std::uint8_t PortIn(std::uint16_t port) = 0;
};

} // namespace veldrin
