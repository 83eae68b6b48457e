/*
 * Asks for a stop before forwarding a write, then records what the next call's check needs.
 */
#include "panel/core/StoppablePort.h"

#include "driver/OperationStopped.h"
#include "driver/PortRegisters.h"

namespace veldrin::panel {

namespace {

// Control bit 0 set drives pin 1, the module's E, low.
constexpr std::uint8_t EnableLowBit = 0x01;

} // namespace

void StoppablePort::PortOut(std::uint16_t port, std::uint8_t value) {
    const bool enablesLow = enablesLow_ ? enablesLow_() : enableLow_;
    if (!parking_ && (!written_ || enablesLow) && StopRequested()) {
        throw OperationStopped();
    }
    port_.PortOut(port, value);
    // Reached only when the write returned, so a first write that throws leaves nothing to park.
    written_ = true;
    if (port == ControlPort) {
        enableLow_ = (value & EnableLowBit) != 0;
    }
}

} // namespace veldrin::panel
