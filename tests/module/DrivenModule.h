#pragma once

#include "tests/support/FixedClock.h"
#include "tests/support/VirtualCounter.h"

#include "driver/DisplayDriver.h"
#include "driver/LoadTiming.h"
#include "driver/Windows1252CharacterSet.h"
#include "module/EmulatedModule.h"

#include <memory>
#include <string>

namespace veldrin::module::testing {

// A module on the virtual counter with the panel's driver on its port and a
// fixed clock, prepared as the panel's load prepares it, so every wait is
// instant and exact.
struct DrivenModule {
    explicit DrivenModule(ModuleOptions options = {}) : module(counter, options) {
        clock.time = U"12:34:56";
        clock.date = U"06/05/2024";
        PrepareDriver(driver, counter);
    }

    void Send(const std::u32string& text) {
        driver.PendingText = text;
        driver.ClearDisplay();
        driver.WriteText();
    }

    veldrin::testing::VirtualCounter counter;
    EmulatedModule module;
    veldrin::testing::ClockFace clock;
    DisplayDriver driver{module.Port(), counter, std::make_unique<Windows1252CharacterSet>(),
                         std::make_unique<veldrin::testing::FixedClock>(clock)};
};

// Display on/off control instructions: 0b00001DCB.
inline constexpr std::uint8_t DisplayOff = 0x08;
inline constexpr std::uint8_t DisplayOnBlinkOnly = 0x0D;
inline constexpr std::uint8_t SetCgramAddress = 0x40;
inline constexpr std::uint8_t SetDdramAddress = 0x80;

} // namespace veldrin::module::testing
