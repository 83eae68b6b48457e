#pragma once

#include <stdexcept>
#include <string>

namespace veldrin {

// The parallel port could not be reached or written. The text names the
// device, what was tried, the system's reason and, where one is known, what
// the user can do about it.
class PortError : public std::runtime_error {
public:
    explicit PortError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace veldrin
