#pragma once

#include <cstdint>

namespace veldrin::module {

// The three registers of a PC parallel port, by their offset from its base address.
enum class PortRegister : std::uint8_t { Data = 0, Status = 1, Control = 2 };

// A parallel port driven by a program's own register writes and reads, each
// stamped with the time at which the program made it, in nanoseconds since
// the module was powered. Times never run backwards from one call to the next.
class TimedPort {
public:
    virtual ~TimedPort() = default;
    virtual void Write(PortRegister reg, std::uint8_t value, std::int64_t timeNs) = 0;
    [[nodiscard]] virtual std::uint8_t Read(PortRegister reg, std::int64_t timeNs) = 0;
};

} // namespace veldrin::module
