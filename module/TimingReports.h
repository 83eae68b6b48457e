#pragma once

#include "module/TimingRules.h"
#include "module/TimingViolation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::module {

// The module's reports as they come: each one counted by its rule, the first
// KeptPerRule of each rule kept whole in the order they came, and the last
// one, so a program that breaks a rule on every write costs no more memory
// after the first few hundred reports than before.
class TimingReports {
public:
    static constexpr std::int64_t KeptPerRule = 64;

    void Add(const TimingViolation& report);

    // The reports kept whole, in the order they came.
    [[nodiscard]] const std::vector<TimingViolation>& Kept() const { return kept_; }
    [[nodiscard]] const std::optional<TimingViolation>& Last() const { return last_; }
    [[nodiscard]] std::int64_t Total() const { return total_; }
    [[nodiscard]] std::int64_t Count(TimingRule rule) const {
        return counts_[static_cast<std::size_t>(rule)];
    }
    // The write cycles the controller ignored (see TimingViolation::LostWrite).
    [[nodiscard]] std::int64_t LostWrites() const { return lostWrites_; }

    // Each rule broken with its count, in the order of the rules: "tAS 1, busy 2".
    [[nodiscard]] std::string CountsByRule() const;

    // The lines of a run's summary, each after `prefix`:
    //   timing: 3 reports: tAS 1, busy 2
    //   2 writes lost: a real module ignores a write while it is busy or ...
    // or "timing: no rule broken".
    [[nodiscard]] std::string Summary(const std::string& prefix) const;

    // The reports that came after `earlier`, which these were once (one
    // program's of a served run): counted and lost as they came since, the
    // kept ones those kept since.
    [[nodiscard]] TimingReports Since(const TimingReports& earlier) const;

private:
    std::vector<TimingViolation> kept_;
    std::optional<TimingViolation> last_;
    std::array<std::int64_t, TimingRuleCount> counts_{};
    std::int64_t total_ = 0;
    std::int64_t lostWrites_ = 0;
};

} // namespace veldrin::module
