#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace veldrin::bench {

// A figure that is not a time per iteration travels as one of the
// benchmark's user counters. Its unit rides in the counter's name, as
// "name [unit]", because a counter has none of its own; a bare ratio has no
// unit and no brackets.
inline void SetFigure(benchmark::State& state, const std::string& name, double value,
                      std::string_view unit = {}) {
    const std::string key = unit.empty() ? name : name + " [" + std::string(unit) + "]";
    state.counters[key] = value;
}

struct FigureName {
    std::string name;
    std::string unit;
};

// Prints one figure as "name: value unit", a bare ratio to four places.
void PrintFigure(const std::string& name, double value, std::string_view unit = {});

// The name and unit that SetFigure put into a counter's name.
inline FigureName SplitFigureName(const std::string& key) {
    const std::size_t open = key.rfind(" [");
    if (open == std::string::npos || key.back() != ']') {
        return {key, {}};
    }
    return {key.substr(0, open), key.substr(open + 2, key.size() - open - 3)};
}

} // namespace veldrin::bench
