/*
 * Builds the status line from the module's present state, keeping none of its own between calls.
 * Mode, address and timing are always named; the glass, the hardware and the cable advice are left
 * out when their text is empty or absent. The helpers return an empty string for "nothing to say",
 * and whoever joins the parts adds " | " only between parts that exist.
 */
#include "simulator/core/StatusLine.h"

#include "module/EmulatedModule.h"

#include <cstdio>

namespace veldrin::sim {

namespace {

constexpr int RowsPerController = 2;

std::string Plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What one controller's glass shows when it shows no text.
std::string GlassOf(const module::ControllerState& state) {
    // Tested before the display flag, since a controller that was never set up shows dark blocks
    // and not a blank glass.
    if (state.Uninitialised()) {
        return "not initialised: dark blocks on line one, as at power-on";
    }
    if (!state.displayOn) {
        return "display off: the glass is blank";
    }
    // Empty means that the glass shows its text and needs no explanation.
    return {};
}

// Each half of a 40x4 module by its own controller, named where they differ.
std::string GlassText(const module::EmulatedModule& module) {
    if (!module.Powered()) {
        return "nothing on the glass";
    }
    const std::string first = GlassOf(module.StateOfRow(0));
    // Row 2 is asked for only when a second controller exists to answer for it.
    if (module.Controllers() == 1) {
        return first;
    }
    const std::string second = GlassOf(module.StateOfRow(RowsPerController));
    // Halves in the same state are described once, without line numbers; two empty texts also end
    // here.
    if (first == second) {
        return first;
    }
    std::string text;
    if (!first.empty()) {
        text = "lines 1-2 " + first;
    }
    if (!second.empty()) {
        // The std::string is needed: the conditional gives a plain character pointer, which cannot
        // be added to another literal.
        text += (text.empty() ? "" : " | ") + std::string("lines 3-4 ") + second;
    }
    return text;
}

std::string ModeText(const module::EmulatedModule& module) {
    return std::string(module.State().eightBitBus ? "8-bit bus" : "4-bit bus") + ", " +
           (module.State().twoLines ? "2 lines" : "1 line") + ", " +
           (module.State().largeFont ? "5x10 dots" : "5x8 dots");
}

std::string AddressText(const module::EmulatedModule& module) {
    char hex[8];
    // Two hex digits at least, so 5 reads 0x05. An address up to 0xFF takes four characters and
    // the terminator, and snprintf would cut anything longer to fit the buffer.
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(module.State().addressCounter));
    return std::string(module.State().addressingCgram ? "CGRAM" : "DDRAM") + " address " + hex;
}

std::string TimingText(const module::EmulatedModule& module) {
    const module::TimingReports& reports = module.Reports();
    // Returning here also guarantees that Last() holds a report when it is described below.
    if (!reports.Last()) {
        return "timing OK";
    }
    std::string text = Plural(reports.Total(), "timing report", "timing reports");
    // Lost writes are named only when there are some, as a timing report need not mean a lost
    // write.
    if (reports.LostWrites() > 0) {
        text += ", " + Plural(reports.LostWrites(), "write", "writes") + " lost";
    }
    return text + ", last: " + reports.Last()->Describe();
}

// The cable and the clock, named where they differ from Veldrin's own module,
// and the faults the module was given.
std::string HardwareText(const module::EmulatedModule& module) {
    const module::ModuleOptions& options = module.Options();
    std::string text;
    if (options.wiring != VeldrinWiring()) {
        text = "wiring " + options.wiring.name + " (" + options.wiring.Map() + ")";
    }
    if (options.oscillatorKhz != module::DefaultOscillatorKhz) {
        text += (text.empty() ? "" : " | ") + std::string("oscillator ") +
                std::to_string(options.oscillatorKhz) + " kHz";
    }
    for (const module::ModuleFault& fault : options.faults) {
        text += (text.empty() ? "" : " | ") + std::string("fault: ") + fault.Name();
    }
    return text;
}

} // namespace

std::string StatusLine(const module::EmulatedModule& module) {
    std::string line;
    if (const std::string glass = GlassText(module); !glass.empty()) {
        line = glass + " | ";
    }
    line += ModeText(module) + " | " + AddressText(module) + " | " + TimingText(module);
    if (const std::string hardware = HardwareText(module); !hardware.empty()) {
        line += " | " + hardware;
    }
    if (const auto& advice = module.CableAdvice()) {
        line += " | " + *advice;
    }
    return line;
}

} // namespace veldrin::sim
