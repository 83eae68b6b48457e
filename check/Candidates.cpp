/*
 * Builds the single faults that a diagnosis tries one at a time, from the pins the cable gives its
 * data lines. The order matters to callers: where several faults match equally well, the first in
 * this list is the one reported.
 */
#include "check/Candidates.h"

#include <cstdlib>

namespace veldrin::check {

std::vector<module::ModuleFault> CandidateFaults(const Wiring& wiring, bool neighboursOnly) {
    using module::FaultKind;
    std::vector<ModuleLine> lines;
    for (int bit = 0; bit < 8; ++bit) {
        if (wiring.PinOf(DataLine(bit))) {
            lines.push_back(DataLine(bit));
        }
    }
    std::vector<module::ModuleFault> faults;
    for (const ModuleLine line : lines) {
        faults.push_back({FaultKind::StuckLow, line});
        faults.push_back({FaultKind::StuckHigh, line});
    }
    // Eight wired lines make 28 pairs of each kind, or 7 when they sit on consecutive pins and
    // only neighbours are wanted.
    for (const FaultKind pair : {FaultKind::Swapped, FaultKind::Shorted}) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                // The list holds wired lines only, so both pins exist.
                const int apart = *wiring.PinOf(lines[i]) - *wiring.PinOf(lines[j]);
                if (!neighboursOnly || std::abs(apart) == 1) {
                    faults.push_back({pair, lines[i], lines[j]});
                }
            }
        }
    }
    faults.push_back({FaultKind::NoModule});
    faults.push_back({FaultKind::NoPower});
    for (const ModuleLine strobe : {ModuleLine::RS, ModuleLine::E, ModuleLine::RW}) {
        faults.push_back({FaultKind::NotConnected, strobe});
    }
    return faults;
}

} // namespace veldrin::check
