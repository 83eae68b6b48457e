#pragma once

#include <cstdint>

namespace veldrin {

// The one way a byte reaches an I/O port. The byte stands on the register's
// lines when PortOut returns, writes take effect in the order they are made,
// and nothing is ever read back. An implementation that cannot reach the
// hardware throws; the driver lets the exception pass.
class PortWriter {
public:
    virtual ~PortWriter() = default;
    virtual void PortOut(std::uint16_t port, std::uint8_t value) = 0;
};

} // namespace veldrin
