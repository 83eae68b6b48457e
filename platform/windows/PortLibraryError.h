#pragma once

#include <stdexcept>
#include <string>

namespace veldrin {

// The port I/O library could not be used: none could be loaded, one lacks its
// routine, or its kernel driver is not running. The text (UTF-8) names the
// libraries, Windows' reason and what the user can do.
class PortLibraryError : public std::runtime_error {
public:
    explicit PortLibraryError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace veldrin
