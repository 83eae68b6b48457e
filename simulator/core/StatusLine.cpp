#include "simulator/core/StatusLine.h"

#include "module/EmulatedModule.h"

#include <cstdio>

namespace veldrin::sim {

namespace {

std::string ModeText(const module::EmulatedModule& module) {
    return std::string(module.State().eightBitBus ? "8-bit bus" : "4-bit bus") + ", " +
           (module.State().twoLines ? "2 lines" : "1 line") + ", " +
           (module.State().largeFont ? "5x10 dots" : "5x8 dots");
}

std::string AddressText(const module::EmulatedModule& module) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(module.State().addressCounter));
    return std::string(module.State().addressingCgram ? "CGRAM" : "DDRAM") + " address " + hex;
}

std::string TimingText(const module::EmulatedModule& module) {
    const auto& violations = module.Violations();
    if (violations.empty()) {
        return "timing OK";
    }
    return std::to_string(violations.size()) + " timing violation" +
           (violations.size() == 1 ? "" : "s") + ", last: " + violations.back().Describe();
}

// The cable and the clock, named where they differ from Veldrin's own module.
std::string HardwareText(const module::EmulatedModule& module) {
    const module::ModuleOptions& options = module.Options();
    std::string text;
    if (options.wiring != module::VeldrinWiring()) {
        text = "wiring " + options.wiring.name + " (" + options.wiring.Map() + ")";
    }
    if (options.oscillatorKhz != module::DefaultOscillatorKhz) {
        text += (text.empty() ? "" : " | ") + std::string("oscillator ") +
                std::to_string(options.oscillatorKhz) + " kHz";
    }
    return text;
}

} // namespace

std::string StatusLine(const module::EmulatedModule& module) {
    std::string line = ModeText(module) + " | " + AddressText(module) + " | " + TimingText(module);
    if (const std::string hardware = HardwareText(module); !hardware.empty()) {
        line += " | " + hardware;
    }
    for (const std::string& request : module.Unsupported()) {
        line += " | not emulated: " + request;
    }
    return line;
}

} // namespace veldrin::sim
