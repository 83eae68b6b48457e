/*
 * Builds a driver on the default cable and guards its reading state: the busy-flag wait needs a
 * reader, and a reader needs a readable cable.
 */
#include "driver/DisplayDriver.h"

#include "driver/WiringPresets.h"

#include <stdexcept>

namespace veldrin {

DisplayDriver::DisplayDriver(PortWriter& port, HighResolutionCounter& counter,
                             std::unique_ptr<const CharacterSet> characterSet,
                             std::unique_ptr<const LocalClock> clock)
    : port_(port), counter_(counter), characterSet_(std::move(characterSet)),
      clock_(std::move(clock)), wiring_(VeldrinWiring()) {}

void DisplayDriver::UseCable(Wiring wiring) {
    wiring_ = std::move(wiring);
    // A reason from WhyNoReads means the new cable cannot read; waits then fall back to fixed
    // ones.
    if (reader_ != nullptr && WhyNoReads(wiring_)) {
        reader_ = nullptr;
        waitOnBusyFlag_ = false;
    }
}

void DisplayDriver::ReadThrough(PortReader& reader) {
    if (const auto why = WhyNoReads(wiring_)) {
        throw std::invalid_argument("The module cannot be read on this cable: " + *why + ".");
    }
    // Only the address is kept, so the reader must outlive its use here.
    reader_ = &reader;
}

void DisplayDriver::WaitOnBusyFlag() {
    // Called for its throw alone, before the flag changes.
    static_cast<void>(Reader());
    waitOnBusyFlag_ = true;
}

PortReader& DisplayDriver::Reader() {
    if (reader_ == nullptr) {
        throw std::logic_error("The driver reads nothing: it was given no port reader.");
    }
    return *reader_;
}

} // namespace veldrin
