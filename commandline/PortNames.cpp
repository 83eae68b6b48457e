/*
 * Checks the two ways of naming a port, by base address or by device path, and words the errors
 * for values that fail. The checks look at the text alone and touch no port or file.
 */
#include "commandline/PortNames.h"

#include <charconv>
#include <cstdio>

namespace veldrin::commandline {

std::optional<std::uint16_t> ParsePortAddress(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // The prefix is removed by hand because from_chars does not accept it. "0x" alone leaves
    // nothing to parse, "888h" stops before its end, and a number too large for unsigned sets the
    // error.
    if (text.empty() || error != std::errc{} || stop != end || value == 0 ||
        value > HighestPortBase) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string NotAPortAddress(const std::string& value, const std::string& option) {
    return "'" + value + "' is not a port address for " + option +
           ": give the port's base address, e.g. 0x378 or 0xD010, from 0x1 to " +
           AddressText(HighestPortBase);
}

std::string AddressText(std::uint16_t address) {
    // Holds the longest result, "0xFFFF", with its closing zero: 7 characters.
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

bool IsDevicePath(std::string_view text) {
    // The length test refuses an empty text before front() and back() are called on it.
    return text.size() > 1 && text.front() == '/' && text.back() != '/';
}

std::string NotADevicePath(const std::string& value, const std::string& option) {
    return "'" + value + "' is not a device for " + option +
           ": give the port's device by its path, e.g. /dev/parport1";
}

} // namespace veldrin::commandline
