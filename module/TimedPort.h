#pragma once

#include <cstdint>
#include <optional>

namespace veldrin::module {

// The three registers of a PC parallel port, by their offset from its base address.
enum class PortRegister : std::uint8_t { Data = 0, Status = 1, Control = 2 };

// The register at I/O address `address` of a port whose data register is at
// `base`; none for an address outside its three.
[[nodiscard]] constexpr std::optional<PortRegister> RegisterAt(std::uint32_t address,
                                                               std::uint32_t base) {
    if (address < base || address - base > static_cast<std::uint32_t>(PortRegister::Control)) {
        return std::nullopt;
    }
    return static_cast<PortRegister>(address - base);
}

// A parallel port driven by a program's own register writes and reads, each
// stamped with the time at which the program made it, in nanoseconds since
// the module was powered. Times never run backwards from one call to the next.
class TimedPort {
public:
    virtual ~TimedPort() = default;
    virtual void Write(PortRegister reg, std::uint8_t value, std::int64_t timeNs) = 0;
    [[nodiscard]] virtual std::uint8_t Read(PortRegister reg, std::int64_t timeNs) = 0;

    // The port's driver writes the control register of its own accord, as
    // ppdev's PPCLAIM puts a descriptor's saved control value back: a port
    // that knows it reports what that write does as the claim's, not the
    // program's. A port that passes calls on passes this one on too.
    virtual void WriteAtClaim(std::uint8_t control, std::int64_t timeNs) {
        Write(PortRegister::Control, control, timeNs);
    }
};

} // namespace veldrin::module
