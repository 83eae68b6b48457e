#pragma once

#include "module/TimingRules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// What the text echo prints, for scripts and runs without a screen: the
// module's visible lines in UTF-8 whenever they differ from the last ones
// seen, each row between '|' characters and as many characters wide as the
// module (blank while the display is off, as the glass is dark then, and a
// module not yet initialised with its line one as dark blocks, U+2588); and,
// for the diagnostics stream, each new report of the module's bus, one line
// each, as they would otherwise only show in the module window's status
// line. A rule's first few reports are printed whole; after them its count
// is printed once it reaches FullReportsPerRule + 1, 10, 100, 1000 and so on,
// so a program that breaks a rule on every write leaves a readable terminal.
// The line that says the cable does not seem to be the program's comes once.
class EchoReport {
public:
    static constexpr std::int64_t FullReportsPerRule = 3;

    struct Text {
        std::string lines;       // empty when the lines are as last printed
        std::string diagnostics; // empty when nothing new went wrong
    };

    // Looks at the module's lines now, after one change: a text that differs
    // from the last one seen is kept for the next Next, so that no state of
    // the text is lost however fast the changes come.
    void Observe(const module::EmulatedModule& module);

    // What is new since the last call: every text observed since, the
    // module's lines now, and the new reports.
    [[nodiscard]] Text Next(const module::EmulatedModule& module);

private:
    std::string Diagnostics(const module::EmulatedModule& module);

    // The module's look (rows, their state and codes) last seen, and the
    // one taken now, kept for their room.
    bool seen_ = false;
    std::vector<std::uint8_t> lastLook_;
    std::vector<std::uint8_t> look_;
    std::vector<std::string> rows_; // each row's text in the last look
    std::string pending_;
    std::size_t keptReported_ = 0;
    std::array<std::int64_t, module::TimingRuleCount> shown_{};   // printed whole
    std::array<std::int64_t, module::TimingRuleCount> counted_{}; // the count last printed
    bool cableAdviceReported_ = false;
};

} // namespace veldrin::sim
