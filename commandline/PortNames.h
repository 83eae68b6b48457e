#pragma once

#include "driver/PortRegisters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin::commandline {

// The highest base address whose control register, base + 2, is still an
// I/O address.
inline constexpr std::uint16_t HighestPortBase = 0xFFFF - (ControlPort - DataPort);

// A port's base address as veldrin.exe's --port and the program form's
// --base take it: hexadecimal with 0x (0xD010) or decimal (888, as /proc and
// some tools print it), from 0x1 to HighestPortBase. No port sits at 0.
[[nodiscard]] std::optional<std::uint16_t> ParsePortAddress(std::string_view text);

// What is wrong with a value that ParsePortAddress refuses, given to `option`.
[[nodiscard]] std::string NotAPortAddress(const std::string& value, const std::string& option);

// An address as the usage shows it: "0x378".
[[nodiscard]] std::string AddressText(std::uint16_t address);

// A ppdev device as veldrin's --port and the program form's --device take
// it: by its absolute path, which names a file rather than a folder. The
// file itself is opened only when the port is first used, whose error then
// names it.
[[nodiscard]] bool IsDevicePath(std::string_view text);

// What is wrong with a value that IsDevicePath refuses, given to `option`.
[[nodiscard]] std::string NotADevicePath(const std::string& value, const std::string& option);

} // namespace veldrin::commandline
