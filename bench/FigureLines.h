#pragma once

#include <string>

namespace veldrin::bench {

// The bench's output, one figure a line, "name: value unit": a time to a
// tenth of its unit in nanoseconds and to a thousandth in larger units; a
// figure with a unit to a thousandth; a bare ratio to four places.
void PrintTimeLine(const std::string& name, double value, const std::string& unit);
void PrintFigureLine(const std::string& name, double value, const std::string& unit);
void PrintSkippedLine(const std::string& name, const std::string& reason);

} // namespace veldrin::bench
