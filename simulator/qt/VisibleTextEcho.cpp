/*
 * Turns the module's change signals into text on two streams. Each finished operation asks report_
 * for what is new and flushes it, so a reader sees it at once.
 */
#include "simulator/qt/VisibleTextEcho.h"

#include "simulator/core/EchoReport.h"
#include "simulator/qt/ModuleChanges.h"

#include "module/EmulatedModule.h"

namespace veldrin::sim {

VisibleTextEcho::VisibleTextEcho(const module::EmulatedModule& module, const ModuleChanges& changes,
                                 std::ostream& lines, std::ostream& diagnostics, EchoPace pace,
                                 QObject* parent)
    : QObject(parent), module_(module), lines_(lines), diagnostics_(diagnostics) {
    if (pace == EchoPace::EachChange) {
        // Observe only gathers the texts in between; they are printed by the next Report, so this
        // connection writes nothing itself.
        connect(&changes, &ModuleChanges::EachChange, this, [this] { report_.Observe(module_); });
    }
    connect(&changes, &ModuleChanges::Changed, this, &VisibleTextEcho::Report);
}

void VisibleTextEcho::Report() {
    const EchoReport::Text text = report_.Next(module_);
    if (!text.lines.empty()) {
        lines_ << text.lines << std::flush;
    }
    diagnostics_ << text.diagnostics << std::flush;
}

} // namespace veldrin::sim
