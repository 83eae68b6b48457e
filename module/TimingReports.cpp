/*
 * Tallies timing reports and words them as a summary. Adding a report updates the counts, the
 * bounded list and the last report together. Because counts only grow and the list is only
 * appended to, an earlier copy can be subtracted from a later one to get what came between.
 */
#include "module/TimingReports.h"

namespace veldrin::module {

void TimingReports::Add(const TimingViolation& report) {
    std::int64_t& count = counts_[static_cast<std::size_t>(report.rule)];
    // Tested before the count grows, so a rule's 64th report is kept and its 65th only counted.
    if (count < KeptPerRule) {
        kept_.push_back(report);
    }
    ++count;
    ++total_;
    if (report.LostWrite()) {
        ++lostWrites_;
    }
    last_ = report;
}

std::string TimingReports::CountsByRule() const {
    std::string text;
    for (std::size_t rule = 0; rule < TimingRuleCount; ++rule) {
        if (counts_[rule] == 0) {
            continue;
        }
        text += (text.empty() ? "" : ", ") + std::string(RuleName(static_cast<TimingRule>(rule))) +
                " " + std::to_string(counts_[rule]);
    }
    return text;
}

std::string TimingReports::Summary(const std::string& prefix) const {
    if (total_ == 0) {
        return prefix + "timing: no rule broken\n";
    }
    std::string text = prefix + "timing: " + std::to_string(total_) +
                       (total_ == 1 ? " report: " : " reports: ") + CountsByRule() + "\n";
    if (lostWrites_ > 0) {
        text += prefix + std::to_string(lostWrites_) + (lostWrites_ == 1 ? " write" : " writes") +
                " lost: a real module ignores a write while it is busy or before its power-on "
                "reset has ended\n";
    }
    return text;
}

TimingReports TimingReports::Since(const TimingReports& earlier) const {
    TimingReports since;
    for (std::size_t rule = 0; rule < TimingRuleCount; ++rule) {
        since.counts_[rule] = counts_[rule] - earlier.counts_[rule];
    }
    since.total_ = total_ - earlier.total_;
    since.lostWrites_ = lostWrites_ - earlier.lostWrites_;
    // The earlier list must be a prefix of this one, which holds when `earlier` is a past state of
    // these reports: with 3 kept then and 5 now, the last 2 are copied.
    since.kept_.assign(kept_.begin() + static_cast<std::ptrdiff_t>(earlier.kept_.size()),
                       kept_.end());
    // With no new report, last_ still holds one that `earlier` already had, so it is left out.
    if (since.total_ > 0) {
        since.last_ = last_;
    }
    return since;
}

} // namespace veldrin::module
