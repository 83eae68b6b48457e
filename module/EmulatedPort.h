#pragma once

#include "module/PinLevels.h"

#include "driver/HighResolutionCounter.h"
#include "driver/PortRegisters.h"
#include "driver/PortWriter.h"

#include <cstdint>

namespace veldrin::module {

// Told of the connector's pin levels after every write to the port.
class PinListener {
public:
    virtual ~PinListener() = default;
    virtual void OnPins(std::int64_t timeNs, PinLevels pins) = 0;
};

// The parallel port as the module sees it: it holds what was last written to
// the data and control registers, turns them into connector pin levels and
// hands those, time-stamped, to its listener. It never reads anything back.
//
// Before the first write every pin is low (data 0x00, control 0x0B): the
// module is powered with E low and RS on the instruction register.
class EmulatedPort : public PortWriter {
public:
    // Reads the counter's frequency and its start tick once; times are the
    // nanoseconds since then. Throws std::invalid_argument for a counter that
    // reports a frequency of zero or less.
    EmulatedPort(HighResolutionCounter& counter, PinListener& listener);

    // Throws std::invalid_argument for an address other than DataPort and
    // ControlPort: the module is wired to those two registers alone.
    void PortOut(std::uint16_t port, std::uint8_t value) override;

    [[nodiscard]] std::uint8_t DataRegister() const { return dataRegister_; }
    [[nodiscard]] std::uint8_t ControlRegister() const { return controlRegister_; }
    [[nodiscard]] PinLevels Pins() const;
    [[nodiscard]] std::int64_t LastWriteNs() const { return lastWriteNs_; }

private:
    [[nodiscard]] std::int64_t NowNs();

    HighResolutionCounter& counter_;
    PinListener& listener_;
    std::int64_t frequency_ = 0;
    std::int64_t startTick_ = 0;
    std::int64_t lastWriteNs_ = 0;
    std::uint8_t dataRegister_ = 0x00;
    std::uint8_t controlRegister_ = InvertedControlBits;
};

} // namespace veldrin::module
