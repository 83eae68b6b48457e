#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veldrin::virtualport {

// Where the program finds the emulated port: the port library to preload,
// the link's socket, the memory it shares with the simulator, the ppdev
// name and the I/O address it answers to.
struct PortSettings {
    std::string library;
    std::string socketPath;
    std::string statePath;
    std::string device;
    std::uint16_t base = 0;
};

// The environment of the program: the caller's (`environment`, entries
// NAME=VALUE as in environ), with the port library in front of any library
// already preloaded and the link's settings in place of any it held.
[[nodiscard]] std::vector<std::string>
ProgramEnvironment(const std::vector<std::string>& environment, const PortSettings& settings);

} // namespace veldrin::virtualport
