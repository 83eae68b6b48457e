#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// What the text echo prints after a display operation, for scripts and runs
// without a screen: the module's visible lines in UTF-8 whenever they differ
// from the last printout, each row between '|' characters and as many
// characters wide as the module (blank while the display is off, as the glass
// is dark then); and, for the diagnostics stream, each new timing violation
// and request the module does not emulate, one line each, as they would
// otherwise only show in the module window's status line.
class EchoReport {
public:
    struct Text {
        std::string lines;       // empty when the lines are as last printed
        std::string diagnostics; // empty when nothing new went wrong
    };

    // What is new since the last call.
    [[nodiscard]] Text Next(const module::EmulatedModule& module);

private:
    std::optional<std::string> lastPrinted_;
    std::size_t violationsReported_ = 0;
    std::size_t unsupportedReported_ = 0;
};

} // namespace veldrin::sim
