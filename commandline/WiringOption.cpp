/*
 * Builds the option that chooses the cable, with a help text generated from the preset table, so
 * that a new preset appears there by itself.
 */
#include "commandline/WiringOption.h"

#include "driver/WiringPresets.h"

namespace veldrin::commandline {

namespace {

std::string WiringHelp() {
    std::string text = "the cable from the port's pins to the module's lines (default " +
                       VeldrinWiring().name + "), a preset:\n";
    for (const WiringPreset& preset : WiringPresets()) {
        std::string name(preset.name);
        // Pads the name so that the map starts at column 11, 2 + 9, where the line about the
        // preset starts too. A name longer than nine characters would be cut.
        name.resize(9, ' ');
        text += "  " + name + std::string(preset.map) + "\n" + "           " +
                std::string(preset.about) + "\n";
    }
    return text + "or a map of one's own: each of E, RS, RW, E2 on a pin 1-17, a control pin by "
                  "its signal (STROBE, AUTOFD, INIT, SLCTIN: pins 1, 14, 16, 17) or gnd, and "
                  "D=a-b for D0-D7 on 8 pins or D4-D7 on 4 (a 4-bit cable), or D0=..D7= one by "
                  "one, e.g. E=1,RS=14,RW=gnd,D=2-9 or E=STROBE,RS=AUTOFD,RW=gnd,D=2-9";
}

} // namespace

Option WiringOption(Wiring& into) {
    return {"--wiring",
            "NAME|MAP",
            {},
            WiringHelp(),
            [&into](const std::string& value) -> std::optional<std::string> {
                // Holds a reference to `into`, which must outlive the option and its copies. A
                // value that fails to parse leaves `into` as it was.
                WiringChoice choice = ParseWiring(value);
                if (!choice.wiring) {
                    return "--wiring " + value + ": " + choice.error;
                }
                into = *choice.wiring;
                return std::nullopt;
            }};
}

} // namespace veldrin::commandline
