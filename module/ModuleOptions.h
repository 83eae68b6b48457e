#pragma once

#include "module/CharacterRom.h"
#include "module/ModuleFault.h"
#include "module/ModuleSizes.h"

#include "driver/WiringPresets.h"

namespace veldrin::module {

// The oscillator's frequencies that modules run at, in kHz: 270 is the
// datasheet's, slow clones run near 190.
inline constexpr int DefaultOscillatorKhz = 270;
inline constexpr int LowestOscillatorKhz = 100;
inline constexpr int HighestOscillatorKhz = 1000;

// What the simulated module is: how wide, how many lines, which character
// ROM its controller carries, the cable to the port, the oscillator, and
// what is wrong with it.
struct ModuleOptions {
    int columns = 16; // with lines, a size of ModuleSizes
    CharacterRomVariant rom = CharacterRomVariant::A00;
    int lines = 2;
    Wiring wiring = VeldrinWiring();
    int oscillatorKhz = DefaultOscillatorKhz;
    // A 16x1 module addressed as 8x2 (Addressing::SplitLine): columns 8-15
    // show the second line.
    bool splitLine = false;
    // None on a module that works.
    std::vector<ModuleFault> faults{};
};

[[nodiscard]] constexpr bool IsValidOscillator(int khz) {
    return khz >= LowestOscillatorKhz && khz <= HighestOscillatorKhz;
}

} // namespace veldrin::module
