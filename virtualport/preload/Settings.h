#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Whether a program that opens `path` means the emulated port's `device`:
// its own name, or for /dev/parportN also /dev/parports/N, the name the
// kernel's devfs gave the same port, which some LCD programs still open by
// default.
[[nodiscard]] bool NamesDevice(const std::string& device, std::string_view path);

} // namespace veldrin::virtualport
