#include "simulator/core/EchoReport.h"

#include "module/EmulatedModule.h"
#include "module/PrintedCharacter.h"

#include <algorithm>

namespace veldrin::sim {

namespace {

// U+2588 FULL BLOCK, for the dark block of a cell not yet initialised.
constexpr const char* PowerOnBlock = "\xE2\x96\x88";

// What a row's text follows: whether its controller is uninitialised
// (dark blocks) or its display off (blank), and its codes.
enum RowLook : std::uint8_t { Shown, Uninitialised, Off };

// The module's look, all rows one after another, each its RowLook and its
// codes: cheap to take at every change, and compared before any text is made.
void TakeLook(const module::EmulatedModule& module, std::vector<std::uint8_t>& look) {
    const int lines = module.Options().lines;
    const auto columns = static_cast<std::size_t>(module.Options().columns);
    look.resize(static_cast<std::size_t>(lines) * (columns + 1));
    std::uint8_t* at = look.data();
    for (int row = 0; row < lines; ++row, at += columns + 1) {
        const module::ControllerState& state = module.StateOfRow(row);
        at[0] = state.Uninitialised() ? Uninitialised : state.displayOn ? Shown : Off;
        // The glass is dark while the display is off, whatever the DDRAM
        // holds; each row follows its own controller's display control.
        if (at[0] == Shown) {
            module.CopyVisibleCodes(row, at + 1);
        } else {
            std::fill(at + 1, at + 1 + columns, std::uint8_t{0});
        }
    }
}

// One row's text from its part of a look.
void RowText(const module::EmulatedModule& module, int row, const std::uint8_t* look,
             std::string& text) {
    const int columns = module.Options().columns;
    const module::CharacterRomVariant rom = module.Options().rom;
    text.clear();
    switch (look[0]) {
    case Uninitialised:
        for (int column = 0; column < columns; ++column) {
            text += module.ShowsPowerOnBlock(row, column) ? PowerOnBlock : " ";
        }
        break;
    case Off:
        text.assign(static_cast<std::size_t>(columns), ' ');
        break;
    default:
        module::AppendPrintedText(text, {look + 1, static_cast<std::size_t>(columns)}, rom);
        break;
    }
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
    TakeLook(module, look_);
    if (seen_ && look_ == lastLook_) {
        return;
    }
    // Only the rows that changed are made again: a program's writes change
    // one character at a time.
    const int lines = module.Options().lines;
    const auto rowBytes = static_cast<std::size_t>(module.Options().columns) + 1;
    rows_.resize(static_cast<std::size_t>(lines));
    for (int row = 0; row < lines; ++row) {
        const std::uint8_t* now = look_.data() + static_cast<std::size_t>(row) * rowBytes;
        const bool same = seen_ && lastLook_.size() == look_.size() &&
                          std::equal(now, now + rowBytes,
                                     lastLook_.data() + static_cast<std::size_t>(row) * rowBytes);
        if (!same) {
            RowText(module, row, now, rows_[static_cast<std::size_t>(row)]);
        }
        pending_ += '|';
        pending_ += rows_[static_cast<std::size_t>(row)];
        pending_ += "|\n";
    }
    seen_ = true;
    look_.swap(lastLook_);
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
