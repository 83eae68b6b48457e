#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace veldrin {

// A whole decimal number that fills the text, or nothing ("16x", "", "four").
[[nodiscard]] inline std::optional<int> DecimalNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace veldrin
