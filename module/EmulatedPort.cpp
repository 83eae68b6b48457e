/*
 * Turns register writes into time-stamped pin levels. The constructor fixes the counter's rate and
 * starting tick, which NowNs then uses to express the current tick as nanoseconds since
 * construction. PortOut stores the byte, stamps the write and passes both registers' pins to the
 * listener in the same call, so the listener runs on the writer's thread.
 */
#include "module/EmulatedPort.h"

#include <sstream>
#include <stdexcept>

namespace veldrin::module {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

std::string PortAddressError(std::uint16_t port) {
    std::ostringstream text;
    text << "The emulated module has no register at I/O address 0x" << std::hex << port
         << ": write the data register (0x" << DataPort << ") or the control register (0x"
         << ControlPort << ").";
    return text.str();
}

} // namespace

EmulatedPort::EmulatedPort(HighResolutionCounter& counter, PinListener& listener)
    : counter_(counter), listener_(listener) {
    counter_.QueryPerformanceFrequency(&frequency_);
    if (frequency_ <= 0) {
        throw std::invalid_argument("The counter reports a frequency of " +
                                    std::to_string(frequency_) +
                                    " ticks a second; the emulated port needs a positive rate "
                                    "to time-stamp its writes.");
    }
    // Read after the rate check, so time zero is the end of a successful construction.
    counter_.QueryPerformanceCounter(&startTick_);
}

PinLevels EmulatedPort::Pins() const {
    return {dataRegister_, ControlPinsFor(controlRegister_)};
}

std::int64_t EmulatedPort::NowNs() {
    std::int64_t tick = 0;
    counter_.QueryPerformanceCounter(&tick);
    const std::int64_t elapsed = tick - startTick_;
    if (frequency_ == NsPerSecond) {
        return elapsed;
    }
    // Whole seconds and the remainder apart, so that neither product overflows
    // for any counter rate up to 9 GHz.
    const std::int64_t seconds = elapsed / frequency_;
    // At 10,000,000 ticks a second, 25,000,001 elapsed ticks give 2 seconds and a remainder of
    // 5,000,001, hence 2,500,000,100 ns.
    const std::int64_t remainder = elapsed % frequency_;
    return seconds * NsPerSecond + remainder * NsPerSecond / frequency_;
}

void EmulatedPort::PortOut(std::uint16_t port, std::uint8_t value) {
    if (port == DataPort) {
        dataRegister_ = value;
    } else if (port == ControlPort) {
        controlRegister_ = value;
    } else {
        // Thrown before the time stamp and the listener call, so a refused address leaves
        // registers and last write time as they were.
        throw std::invalid_argument(PortAddressError(port));
    }
    lastWriteNs_ = NowNs();
    listener_.OnPins(lastWriteNs_, Pins());
}

} // namespace veldrin::module
