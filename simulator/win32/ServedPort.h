#pragma once

#include "portlibs/PortCall.h"

#include "driver/HighResolutionCounter.h"
#include "sim/EmulatedModule.h"

#include <cstdint>
#include <set>
#include <string>

namespace veldrin::sim {

// The counter the served module reads: the time of the call being carried
// out, as the calling program read it on its own performance counter, the
// same counter on one machine.
class CallClock final : public HighResolutionCounter {
public:
    CallClock();

    bool QueryPerformanceFrequency(std::int64_t* frequency) override;
    bool QueryPerformanceCounter(std::int64_t* count) override;
    void Set(std::int64_t tick) { now_ = tick; }

private:
    std::int64_t frequency_ = 0;
    std::int64_t now_ = 0;
};

// Carries a program's port calls into the emulated module: a write's bytes
// to the module's port writer at the call's time, a read answered from what
// the registers hold. The module is wired to the data and the control
// register alone; what goes to another address reaches nothing.
class ServedPort {
public:
    ServedPort(EmulatedModule& module, CallClock& clock);

    void Write(const portlibs::PortCall& call);
    [[nodiscard]] std::uint32_t Read(const portlibs::PortCall& call) const;

    // A line for each address outside the module's two registers that a
    // write first went to since the last call, for the diagnostics.
    [[nodiscard]] std::string TakeStrayWrites();

private:
    [[nodiscard]] std::uint8_t ReadByte(std::uint16_t port) const;

    EmulatedModule& module_;
    CallClock& clock_;
    // The registers as last written; the module powers up with all pins low.
    std::uint8_t data_ = 0x00;
    std::uint8_t control_ = 0x0B;
    std::set<std::uint16_t> strayPorts_;
    std::string strayWrites_;
};

} // namespace veldrin::sim
