#pragma once

#include "module/TimedPort.h"

#include <array>
#include <cstdint>
#include <vector>

namespace veldrin::module::fixture {

// One access of a program's port: a write with its value, or a read.
struct PortAccess {
    module::PortRegister reg;
    std::uint8_t value; // what was written; 0 for a read
    std::int64_t timeNs;
    bool read = false;
    bool claim = false; // a write that the port's claim made
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

// Records every access with its time, the claim's writes marked; a read
// answers the register's value in `answers`.
class RecordingTimedPort final : public module::TimedPort {
public:
    void Write(module::PortRegister reg, std::uint8_t value, std::int64_t timeNs) override {
        accesses.push_back({reg, value, timeNs});
    }
    std::uint8_t Read(module::PortRegister reg, std::int64_t timeNs) override {
        accesses.push_back({reg, 0, timeNs, true});
        return answers[static_cast<std::size_t>(reg)];
    }
    void WriteAtClaim(std::uint8_t control, std::int64_t timeNs) override {
        accesses.push_back({module::PortRegister::Control, control, timeNs, false, true});
    }

    std::vector<PortAccess> accesses;
    std::array<std::uint8_t, 3> answers{0x5A, 0x7F, 0xCC}; // data, status, control
};

} // namespace veldrin::module::fixture
