#pragma once

#include "virtualport/wire/PortCall.h"

#include "driver/HighResolutionCounter.h"
#include "module/EmulatedModule.h"

#include <cstdint>
#include <set>
#include <string>

namespace veldrin::virtualport {

// The counter the served module is made with: the performance counter's
// frequency and the tick at which the module was powered, read once, so the
// module and the served port count from one power-on tick. Each call then
// carries its own time, read by the calling program on the same counter.
class PowerOnClock final : public HighResolutionCounter {
public:
    PowerOnClock();

    bool QueryPerformanceFrequency(std::int64_t* frequency) override;
    bool QueryPerformanceCounter(std::int64_t* count) override;

private:
    std::int64_t frequency_ = 0;
    std::int64_t powerOnTick_ = 0;
};

// Carries a program's port calls into the emulated module's own port for
// programs, at the time each call was made: a write's bytes to the data and
// control registers, a read of those and of the status register answered as
// the port and the module drive them then (the busy flag and the address
// counter, or RAM, on a wiring that reads). The status register takes no
// write and no other address answers: what goes there reaches nothing.
class ServedPort {
public:
    // `clock` is the one the module was made with.
    ServedPort(module::EmulatedModule& module, PowerOnClock& clock);

    void Write(const virtualport::PortCall& call);
    [[nodiscard]] std::uint32_t Read(const virtualport::PortCall& call);

    // A line for each address outside the module's two registers that a
    // write first went to since the last call, for the diagnostics.
    [[nodiscard]] std::string TakeStrayWrites();

    // The module time of the last call carried out.
    [[nodiscard]] std::int64_t LastTimeNs() const { return lastTimeNs_; }

private:
    [[nodiscard]] std::uint8_t ReadByte(std::uint16_t port, std::int64_t timeNs);
    // The call's time in nanoseconds since the module was powered; calls of
    // several programs that overtake each other are taken at the latest
    // time so far, as the module's time never runs back.
    [[nodiscard]] std::int64_t TimeNs(std::int64_t tick);

    module::EmulatedModule& module_;
    std::int64_t frequency_ = 0;
    std::int64_t powerOnTick_ = 0;
    std::int64_t lastTimeNs_ = 0;
    std::set<std::uint16_t> strayPorts_;
    std::string strayWrites_;
};

} // namespace veldrin::virtualport
