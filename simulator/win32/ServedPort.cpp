#include "simulator/win32/ServedPort.h"

#include "driver/PortRegisters.h"

#include <windows.h>

#include <cstdio>

namespace veldrin::sim {

namespace {

// The status register with every status pin open, as the module drives none
// of them: pins 10, 12, 13 and 15 pulled high read as ones, pin 11 (Busy)
// high reads inverted as bit 7 clear, and the three unused bits read as
// ones.
constexpr std::uint8_t OpenStatus = 0x7F;
// The control register reads back its four output bits; bits 6 and 7 read
// as ones, bits 4 and 5 (interrupt, direction) were never set.
constexpr std::uint8_t ControlReadOnes = 0xC0;
constexpr std::uint16_t StatusPort = DataPort + 1;
// Nothing answers at any other address: the bus floats high.
constexpr std::uint8_t FloatingBus = 0xFF;

} // namespace

CallClock::CallClock() {
    LARGE_INTEGER value;
    ::QueryPerformanceFrequency(&value);
    frequency_ = value.QuadPart;
    ::QueryPerformanceCounter(&value);
    now_ = value.QuadPart; // the module powers on now
}

bool CallClock::QueryPerformanceFrequency(std::int64_t* frequency) {
    *frequency = frequency_;
    return true;
}

bool CallClock::QueryPerformanceCounter(std::int64_t* count) {
    *count = now_;
    return true;
}

ServedPort::ServedPort(EmulatedModule& module, CallClock& clock) : module_(module), clock_(clock) {}

void ServedPort::Write(const portlibs::PortCall& call) {
    clock_.Set(call.tick);
    // A word or a double word: its bytes to consecutive addresses, lowest first.
    for (std::uint8_t byte = 0; byte < call.width; ++byte) {
        const auto port = static_cast<std::uint16_t>(call.port + byte);
        const auto value = static_cast<std::uint8_t>(call.value >> (8 * byte));
        if (port == DataPort) {
            data_ = value;
        } else if (port == ControlPort) {
            control_ = value;
        } else {
            if (strayPorts_.insert(port).second) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "veldrin-sim: a write to port 0x%03X reached nothing: the module "
                              "is wired to the data (0x378) and control (0x37A) registers\n",
                              static_cast<unsigned>(port));
                strayWrites_ += line;
            }
            continue;
        }
        module_.Port().PortOut(port, value);
    }
}

std::uint32_t ServedPort::Read(const portlibs::PortCall& call) const {
    std::uint32_t value = 0;
    for (std::uint8_t byte = 0; byte < call.width; ++byte) {
        value |= std::uint32_t{ReadByte(static_cast<std::uint16_t>(call.port + byte))}
                 << (8 * byte);
    }
    return value;
}

std::string ServedPort::TakeStrayWrites() {
    std::string lines;
    lines.swap(strayWrites_);
    return lines;
}

std::uint8_t ServedPort::ReadByte(std::uint16_t port) const {
    if (port == DataPort) {
        return data_;
    }
    if (port == StatusPort) {
        return OpenStatus;
    }
    if (port == ControlPort) {
        return static_cast<std::uint8_t>(ControlReadOnes | (control_ & 0x0F));
    }
    return FloatingBus;
}

} // namespace veldrin::sim
