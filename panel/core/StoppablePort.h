#pragma once

#include "driver/PortWriter.h"

#include <cstdint>
#include <functional>

namespace veldrin::panel {

// Stands between the driver and the platform's port writer. Once a stop is
// requested, the next write that would follow a latched byte throws
// OperationStopped instead of reaching the port: only while E is low, so the
// module has taken every byte whose strobe began and none is half-written.
// The parking is let through (see Parking). It also tells whether anything
// has reached the port, since only then is there anything to park.
class StoppablePort final : public PortWriter {
public:
    explicit StoppablePort(PortWriter& port) : port_(port) {}

    void StopWhen(std::function<bool()> requested) { stopRequested_ = std::move(requested); }
    // Whether every enable stands low as last written, which the cable
    // decides; without it, control bit 0 (pin 1 low, E on Veldrin's cable).
    void EnablesLowWhen(std::function<bool()> enablesLow) { enablesLow_ = std::move(enablesLow); }
    // From now on writes go through whatever was requested: the parking's.
    void Parking() { parking_ = true; }

    void PortOut(std::uint16_t port, std::uint8_t value) override;

    [[nodiscard]] bool StopRequested() const { return stopRequested_ && stopRequested_(); }
    [[nodiscard]] bool AnythingWritten() const { return written_; }

private:
    PortWriter& port_;
    std::function<bool()> stopRequested_;
    std::function<bool()> enablesLow_;
    bool parking_ = false;
    bool written_ = false;
    // The claim of a ppdev port leaves E high until the first control write.
    bool enableLow_ = false;
};

} // namespace veldrin::panel
