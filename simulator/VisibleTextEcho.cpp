/*
 * Runs on each Changed() signal, comparing the module's text with the last printout and writing it
 * when different, then passing on the reports added since the previous run.
 */
#include "simulator/VisibleTextEcho.h"

#include "simulator/ModuleChanges.h"
#include "simulator/core/EchoLines.h"

#include "sim/EmulatedModule.h"

namespace veldrin::sim {

VisibleTextEcho::VisibleTextEcho(const EmulatedModule& module, const ModuleChanges& changes,
                                 std::ostream& lines, std::ostream& diagnostics, QObject* parent)
    : QObject(parent), module_(module), lines_(lines), diagnostics_(diagnostics) {
    connect(&changes, &ModuleChanges::Changed, this, &VisibleTextEcho::Report);
}

void VisibleTextEcho::Report() {
    const std::string text = EchoLines(module_);
    // An empty lastPrinted_ equals no string, so the first report prints even a blank display.
    if (text != lastPrinted_) {
        lines_ << text << std::flush;
        lastPrinted_ = text;
    }

    const auto& violations = module_.Violations();
    // The index outlives the call, so each entry is printed once; this relies on the list only
    // growing at its end.
    for (; violationsReported_ < violations.size(); ++violationsReported_) {
        diagnostics_ << "veldrin-sim: timing: " << violations[violationsReported_].Describe()
                     << '\n';
    }
    const auto unsupported = module_.Unsupported();
    for (; unsupportedReported_ < unsupported.size(); ++unsupportedReported_) {
        diagnostics_ << "veldrin-sim: not emulated: " << unsupported[unsupportedReported_] << '\n';
    }
    diagnostics_ << std::flush;
}

} // namespace veldrin::sim
