#pragma once

#include "tests/support/VirtualCounter.h"

#include "driver/DisplayDriver.h"
#include "sim/EmulatedModule.h"

namespace veldrin::sim::testing {

// A module on the virtual counter with the panel's driver on its port, set up
// as the panel's load sets it up, so every wait is instant and exact.
struct DrivenModule {
    explicit DrivenModule(ModuleOptions options = {}) : module(counter, options) {
        counter.QueryPerformanceFrequency(&driver.CounterFrequency);
        driver.StrobeDelayUs = 40;
        driver.SettleDelayUs = 1640;
        driver.PowerUpDelayUs = 25000;
    }

    void Send(const std::u32string& text) {
        driver.PendingText = text;
        driver.ClearDisplay();
        driver.WriteText();
    }

    veldrin::testing::VirtualCounter counter;
    EmulatedModule module;
    DisplayDriver driver{module.Port(), counter};
};

// Display on/off control instructions: 0b00001DCB.
inline constexpr std::uint8_t DisplayOff = 0x08;
inline constexpr std::uint8_t DisplayOnBlinkOnly = 0x0D;
inline constexpr std::uint8_t SetCgramAddress = 0x40;
inline constexpr std::uint8_t SetDdramAddress = 0x80;

} // namespace veldrin::sim::testing
