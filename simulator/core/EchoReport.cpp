#include "simulator/core/EchoReport.h"

#include "module/EmulatedModule.h"

namespace veldrin::sim {

EchoReport::Text EchoReport::Next(const module::EmulatedModule& module) {
    Text text;
    // The glass is dark while the display is off, whatever the DDRAM holds;
    // each row follows its own controller's display control.
    const std::string blank(static_cast<std::size_t>(module.Options().columns), ' ');
    std::string lines;
    for (int row = 0; row < module.Options().lines; ++row) {
        lines += "|" + (module.StateOfRow(row).displayOn ? module.VisibleText(row) : blank) + "|\n";
    }
    if (lines != lastPrinted_) {
        text.lines = lines;
        lastPrinted_ = std::move(lines);
    }

    const auto& violations = module.Violations();
    for (; violationsReported_ < violations.size(); ++violationsReported_) {
        text.diagnostics +=
            "veldrin-sim: timing: " + violations[violationsReported_].Describe() + '\n';
    }
    const auto unsupported = module.Unsupported();
    for (; unsupportedReported_ < unsupported.size(); ++unsupportedReported_) {
        text.diagnostics +=
            "veldrin-sim: not emulated: " + unsupported[unsupportedReported_] + '\n';
    }
    return text;
}

} // namespace veldrin::sim
