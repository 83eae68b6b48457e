#pragma once

#include <cstdint>
#include <string>

namespace veldrin::virtualport {

// What veldrin-sim told the program through its environment: where the link
// listens, the ppdev device name that leads to the emulated port, and the
// port's base I/O address. Read once, when the library is loaded.
struct Settings {
    std::string socketPath; // empty: the program runs outside veldrin-sim
    std::string device;
    std::uint16_t base = 0;
};

[[nodiscard]] const Settings& LinkSettings();

} // namespace veldrin::virtualport
