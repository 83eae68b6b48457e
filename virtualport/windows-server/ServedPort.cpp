/*
 * Turns a program's port calls into byte accesses to the module's registers, at module time.
 * PowerOnClock reads the performance counter once and repeats that reading, so a module made with
 * it and ServedPort count from the same tick. Write and Read first pass the call's tick through
 * TimeNs, then split or join the value byte by byte, each at its own address.
 */
#include "virtualport/windows-server/ServedPort.h"

#include "driver/PortRegisters.h"
#include "module/TimedPort.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace veldrin::virtualport {

namespace {

constexpr std::uint16_t StatusPort = DataPort + 1;
// Nothing answers at any other address: the bus floats high.
constexpr std::uint8_t FloatingBus = 0xFF;

} // namespace

PowerOnClock::PowerOnClock() {
    LARGE_INTEGER value;
    ::QueryPerformanceFrequency(&value);
    frequency_ = value.QuadPart;
    ::QueryPerformanceCounter(&value);
    powerOnTick_ = value.QuadPart; // the module powers on now
}

bool PowerOnClock::QueryPerformanceFrequency(std::int64_t* frequency) {
    *frequency = frequency_;
    return true;
}

// The count stands still at power-on; later times come from the ticks that calls carry.
bool PowerOnClock::QueryPerformanceCounter(std::int64_t* count) {
    *count = powerOnTick_;
    return true;
}

ServedPort::ServedPort(module::EmulatedModule& module, PowerOnClock& clock) : module_(module) {
    clock.QueryPerformanceFrequency(&frequency_);
    clock.QueryPerformanceCounter(&powerOnTick_);
}

// After a call at 5000 ns, one that works out to 4200 is taken at 5000. The start at 0 keeps times
// from going negative.
std::int64_t ServedPort::TimeNs(std::int64_t tick) {
    // As the port libraries time the calls they carry out themselves.
    lastTimeNs_ = std::max(lastTimeNs_, CallTimeNs(tick, powerOnTick_, frequency_));
    return lastTimeNs_;
}

void ServedPort::Write(const virtualport::PortCall& call) {
    const std::int64_t timeNs = TimeNs(call.tick);
    // A word or a double word: its bytes to consecutive addresses, lowest first.
    for (std::uint8_t byte = 0; byte < call.width; ++byte) {
        // A word 0x1234 written to 0x378 puts 0x34 in the data register and sends 0x12 to 0x379,
        // which is stray.
        const auto port = static_cast<std::uint16_t>(call.port + byte);
        const auto value = static_cast<std::uint8_t>(call.value >> (8 * byte));
        if (port == DataPort) {
            module_.ProgramPort().Write(module::PortRegister::Data, value, timeNs);
        } else if (port == ControlPort) {
            // The set is never cleared, so an address is reported once in this object's life, also
            // after its line was taken.
            module_.ProgramPort().Write(module::PortRegister::Control, value, timeNs);
        } else if (strayPorts_.insert(port).second) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "veldrin-sim: a write to port 0x%03X reached nothing: the module "
                          "is wired to the data (0x378) and control (0x37A) registers\n",
                          static_cast<unsigned>(port));
            strayWrites_ += line;
        }
    }
}

std::uint32_t ServedPort::Read(const virtualport::PortCall& call) {
    const std::int64_t timeNs = TimeNs(call.tick);
    std::uint32_t value = 0;
    for (std::uint8_t byte = 0; byte < call.width; ++byte) {
        // Widened before the shift, as a byte moved up by 24 could reach an int's sign bit. A
        // double word read at 0x378 has 0xFF on top, from 0x37B.
        value |= std::uint32_t{ReadByte(static_cast<std::uint16_t>(call.port + byte), timeNs)}
                 << (8 * byte);
    }
    return value;
}

std::string ServedPort::TakeStrayWrites() {
    std::string lines;
    // The swap empties the member, so each line is handed out once.
    lines.swap(strayWrites_);
    return lines;
}

std::uint8_t ServedPort::ReadByte(std::uint16_t port, std::int64_t timeNs) {
    switch (port) {
    case DataPort:
        return module_.ProgramPort().Read(module::PortRegister::Data, timeNs);
    case StatusPort:
        return module_.ProgramPort().Read(module::PortRegister::Status, timeNs);
    case ControlPort:
        return module_.ProgramPort().Read(module::PortRegister::Control, timeNs);
    default:
        return FloatingBus;
    }
}

} // namespace veldrin::virtualport
