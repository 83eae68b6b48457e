/*
 * Turns the figures of a finished run into the text shown at its end, one fact after another, each
 * line under the same prefix. Lines about dropped writes, E left high and devices opened appear
 * only when there is something to tell, while the write count and the pulse line are always there.
 */
#include "simulator/core/RunSummary.h"

#include <iomanip>
#include <sstream>
#include <string_view>

namespace veldrin::sim {

namespace {

// Three decimals keep the full nanosecond: 1020 ns becomes "1.020 us".
std::string Microseconds(std::int64_t ns) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << static_cast<double>(ns) / 1000.0 << " us";
    return text.str();
}

// Zero takes the plural, as in "0 port writes".
std::string Times(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string RunSummary(const RunFigures& figures) {
    std::ostringstream text;
    text << "veldrin-sim: " << figures.program << " " << figures.ending << " after "
         << Times(figures.writes, "port write", "port writes") << "\n";
    if (figures.droppedWrites > 0) {
        text << "veldrin-sim: " << Times(figures.droppedWrites, "write was", "writes were")
             << " dropped: they came on a ppdev descriptor that no longer held the port\n";
    }
    text << figures.reports.Summary("veldrin-sim: ");
    // A single pulse has a width but no gap after it, so either figure can be missing alone and
    // then reads "none".
    if (figures.shortestPulseNs || figures.shortestGapNs) {
        text << "veldrin-sim: shortest E pulse "
             << (figures.shortestPulseNs ? Microseconds(*figures.shortestPulseNs) : "none")
             << ", shortest gap between pulses "
             << (figures.shortestGapNs ? Microseconds(*figures.shortestGapNs) : "none") << "\n";
    } else {
        text << "veldrin-sim: no E pulse\n";
    }
    if (figures.enableLeftHigh) {
        text << "veldrin-sim: the program ended with E high, in the middle of a write cycle\n";
    }
    // The map is ordered by device name, so the same figures give the lines in the same order.
    for (const auto& [device, opens] : figures.devicesOpened) {
        text << "veldrin-sim: " << Times(opens, "open", "opens") << " of " << device
             << " went around the port library and reached no port\n";
    }
    return text.str();
}

} // namespace veldrin::sim
