#pragma once

#include "bench/Figures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace veldrin::bench {

// A figure that is not a time per iteration travels as one of the
// benchmark's user counters. Its unit rides in the counter's name, as
// "name [unit]", because a counter has none of its own; a bare ratio has no
// unit and no brackets.
inline void SetFigures(benchmark::State& state, const std::vector<Figure>& figures) {
    for (const Figure& figure : figures) {
        const std::string key =
            figure.unit.empty() ? figure.name : figure.name + " [" + figure.unit + "]";
        state.counters[key] = figure.value;
    }
}

// The name and unit that SetFigures put into a counter's name.
inline Figure SplitCounterName(const std::string& key, double value) {
    const std::size_t open = key.rfind(" [");
    if (open == std::string::npos || key.back() != ']') {
        return {key, value, {}};
    }
    return {key.substr(0, open), value, key.substr(open + 2, key.size() - open - 3)};
}

} // namespace veldrin::bench
