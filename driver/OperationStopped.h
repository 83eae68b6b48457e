#pragma once

#include <stdexcept>

namespace veldrin {

// The program is closing (a closing signal came) while an operation drives
// the module: raised by the port's side between two strobes, with E low, or
// while the first write still waits to claim the port, so that the operation
// ends at once and the lines can be parked. It reports no fault.
class OperationStopped : public std::runtime_error {
public:
    OperationStopped() : std::runtime_error("The program is closing: the operation stops here.") {}
};

} // namespace veldrin
