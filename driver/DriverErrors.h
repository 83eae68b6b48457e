#pragma once

#include <stdexcept>
#include <string>

namespace veldrin {

// A value that does not fit the narrower type it must be converted to: a text
// too long to count in 16 bits, a character code outside a byte, or two
// counter readings too far apart for a 64-bit difference.
class OverflowError : public std::overflow_error {
public:
    explicit OverflowError(const std::string& what) : std::overflow_error(what) {}
};

// An invalid operation, division by zero or overflow signalled while a wait's
// target was computed in floating point.
class FloatingPointError : public std::runtime_error {
public:
    explicit FloatingPointError(const std::string& what) : std::runtime_error(what) {}
};

// The module's busy flag stayed set for longer than any instruction takes:
// nothing answers the reads as the cable says it should. The text names the
// likely causes and what to do.
class BusyFlagStuck : public std::runtime_error {
public:
    explicit BusyFlagStuck(const std::string& what) : std::runtime_error(what) {}
};

// The port reads back what it was given with its data lines turned to input:
// it cannot read the module (an output-only port).
class PortCannotRead : public std::runtime_error {
public:
    explicit PortCannotRead(const std::string& what) : std::runtime_error(what) {}
};

} // namespace veldrin
