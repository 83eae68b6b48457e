#pragma once

#include <cstddef>

namespace veldrin::virtualport {

// The size of the module's core (module::ModuleCore) in the memory that the
// simulator shares with a program: its bytes, taken as the core where one
// side includes the module (the wire formats know none), and checked there.
inline constexpr std::size_t SharedCoreBytes = 1136;

} // namespace veldrin::virtualport
