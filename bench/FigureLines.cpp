/*
 * Writes results to standard output through printf, one line a call, with the number of decimals
 * picked from the unit.
 */
#include "bench/FigureLines.h"

#include <cstdio>

namespace veldrin::bench {

void PrintTimeLine(const std::string& name, double value, const std::string& unit) {
    // Both formats take the same three arguments; 12.34 prints as 12.3 in "ns" and as 12.340 in
    // another unit.
    std::printf(unit == "ns" ? "%s: %.1f %s\n" : "%s: %.3f %s\n", name.c_str(), value,
                unit.c_str());
}

void PrintFigureLine(const std::string& name, double value, const std::string& unit) {
    if (unit.empty()) {
        std::printf("%s: %.4f\n", name.c_str(), value);
    } else {
        std::printf("%s: %.3f %s\n", name.c_str(), value, unit.c_str());
    }
}

void PrintSkippedLine(const std::string& name, const std::string& reason) {
    std::printf("%s: skipped, %s\n", name.c_str(), reason.c_str());
}

} // namespace veldrin::bench
