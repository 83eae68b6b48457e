#include "simulator/core/EchoReport.h"

#include "module/EmulatedModule.h"

namespace veldrin::sim {

namespace {

// U+2588 FULL BLOCK, for the dark block of a cell not yet initialised.
constexpr const char* PowerOnBlock = "\xE2\x96\x88";

std::string Row(const module::EmulatedModule& module, int row) {
    const std::size_t columns = static_cast<std::size_t>(module.Options().columns);
    const module::ControllerState& state = module.StateOfRow(row);
    if (state.Uninitialised()) {
        std::string text;
        for (std::size_t column = 0; column < columns; ++column) {
            text += module.ShowsPowerOnBlock(row, static_cast<int>(column)) ? PowerOnBlock : " ";
        }
        return text;
    }
    // The glass is dark while the display is off, whatever the DDRAM holds;
    // each row follows its own controller's display control.
    return state.displayOn ? module.VisibleText(row) : std::string(columns, ' ');
}

std::string Lines(const module::EmulatedModule& module) {
    std::string lines;
    for (int row = 0; row < module.Options().lines; ++row) {
        lines += "|" + Row(module, row) + "|\n";
    }
    return lines;
}

// The count at which a rule's count is printed next: the first report not
// printed whole, then each power of ten.
std::int64_t NextCountToPrint(std::int64_t printed) {
    if (printed <= EchoReport::FullReportsPerRule) {
        return EchoReport::FullReportsPerRule + 1;
    }
    std::int64_t power = 10;
    while (power <= printed) {
        power *= 10;
    }
    return power;
}

} // namespace

void EchoReport::Observe(const module::EmulatedModule& module) {
    std::string lines = Lines(module);
    if (lines != lastSeen_) {
        pending_ += lines;
        lastSeen_ = std::move(lines);
    }
}

EchoReport::Text EchoReport::Next(const module::EmulatedModule& module) {
    Observe(module);
    Text text;
    text.lines.swap(pending_);
    text.diagnostics = Diagnostics(module);
    return text;
}

std::string EchoReport::Diagnostics(const module::EmulatedModule& module) {
    std::string text;
    const module::TimingReports& reports = module.Reports();
    const auto& kept = reports.Kept();
    for (; keptReported_ < kept.size(); ++keptReported_) {
        const module::TimingViolation& report = kept[keptReported_];
        std::int64_t& shown = shown_[static_cast<std::size_t>(report.rule)];
        if (shown < FullReportsPerRule) {
            text += "veldrin-sim: timing: " + report.Describe() + '\n';
            ++shown;
        }
    }
    for (std::size_t index = 0; index < module::TimingRuleCount; ++index) {
        const auto rule = static_cast<module::TimingRule>(index);
        const std::int64_t count = reports.Count(rule);
        std::int64_t& counted = counted_[index];
        if (count < NextCountToPrint(counted)) {
            continue;
        }
        text += "veldrin-sim: timing: " + std::string(module::RuleName(rule)) + " " +
                std::to_string(count) + " times so far";
        if (counted == 0) {
            text += " (" + std::string(module::RuleMeaning(rule)) +
                    "); the rest are counted, not shown";
        }
        text += '\n';
        counted = count;
    }
    if (module.CableAdvice() && !cableAdviceReported_) {
        text += "veldrin-sim: wiring: " + *module.CableAdvice() + '\n';
        cableAdviceReported_ = true;
    }
    return text;
}

} // namespace veldrin::sim
