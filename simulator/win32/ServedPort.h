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

// Carries a program's port calls into the emulated module's own port for
// programs, at the time each call was made: a write's bytes to the data and
// control registers, a read of those and of the status register answered as
// the port and the module drive them then (the busy flag and the address
// counter, or RAM, on a wiring that reads). The status register takes no
// write and no other address answers: what goes there reaches nothing.
class ServedPort {
public:
    // Made while `clock` still reads the module's power-on tick.
    ServedPort(EmulatedModule& module, CallClock& clock);

    void Write(const portlibs::PortCall& call);
    [[nodiscard]] std::uint32_t Read(const portlibs::PortCall& call);

    // A line for each address outside the module's two registers that a
    // write first went to since the last call, for the diagnostics.
    [[nodiscard]] std::string TakeStrayWrites();

private:
    [[nodiscard]] std::uint8_t ReadByte(std::uint16_t port, std::int64_t timeNs);
    // The call's time in nanoseconds since the module was powered; calls of
    // several programs that overtake each other are taken at the latest
    // time so far, as the module's time never runs back.
    [[nodiscard]] std::int64_t TimeNs(std::int64_t tick);

    EmulatedModule& module_;
    CallClock& clock_;
    std::int64_t frequency_ = 0;
    std::int64_t powerOnTick_ = 0;
    std::int64_t lastTimeNs_ = 0;
    std::set<std::uint16_t> strayPorts_;
    std::string strayWrites_;
};

} // namespace veldrin::sim
