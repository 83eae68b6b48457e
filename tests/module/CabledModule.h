#pragma once

#include "tests/support/FixedClock.h"
#include "tests/support/VirtualCounter.h"

#include "driver/DisplayDriver.h"
#include "driver/LoadTiming.h"
#include "driver/PortReader.h"
#include "driver/PortWriter.h"
#include "driver/Windows1252CharacterSet.h"
#include "module/EmulatedModule.h"

#include <memory>
#include <stdexcept>

namespace veldrin::module::testing {

// The module's program port as a real port appears to the driver: writes and
// reads of the three registers, each at the virtual counter's time (a tick
// a microsecond).
class ProgramPortLink final : public PortWriter, public PortReader {
public:
    ProgramPortLink(TimedPort& port, const veldrin::testing::VirtualCounter& counter)
        : port_(port), counter_(counter) {}

    void PortOut(std::uint16_t port, std::uint8_t value) override {
        port_.Write(RegisterAt(port), value, NowNs());
    }
    std::uint8_t PortIn(std::uint16_t port) override {
        return port_.Read(RegisterAt(port), NowNs());
    }

private:
    static PortRegister RegisterAt(std::uint16_t port) {
        if (port < DataPort || port > ControlPort) {
            throw std::invalid_argument("no register of the port");
        }
        return static_cast<PortRegister>(port - DataPort);
    }
    [[nodiscard]] std::int64_t NowNs() const { return counter_.Now() * 1000; }

    TimedPort& port_;
    const veldrin::testing::VirtualCounter& counter_;
};

// A module on its cable with the panel's driver on the same cable, through a
// port that reads, on the virtual counter, prepared as the panel's load
// prepares it; with `busyFlag` the driver waits on the busy flag.
struct CabledModule {
    explicit CabledModule(ModuleOptions options, bool busyFlag = false)
        : module(counter, options), link(module.ProgramPort(), counter) {
        clock.time = U"12:34:56";
        clock.date = U"06/05/2024";
        PrepareDriver(driver, counter);
        driver.UseCable(options.wiring);
        if (busyFlag) {
            driver.ReadThrough(link);
            driver.WaitOnBusyFlag();
        }
    }

    veldrin::testing::VirtualCounter counter;
    EmulatedModule module;
    ProgramPortLink link;
    veldrin::testing::ClockFace clock;
    DisplayDriver driver{link, counter, std::make_unique<Windows1252CharacterSet>(),
                         std::make_unique<veldrin::testing::FixedClock>(clock)};
};

} // namespace veldrin::module::testing
