#pragma once

#include <csignal>

namespace veldrin::virtualport {

using SigactionFunction = int(int, const struct sigaction*, struct sigaction*);

// The C library's sigaction, past the library's own.
[[nodiscard]] SigactionFunction* RealSigaction();

// What the program asked SIGSEGV to do, which the fault handler keeps for
// the faults that are not the port's; nullptr when the handler is not
// installed (outside veldrin-sim, or refused) and SIGSEGV is the program's
// alone.
[[nodiscard]] struct sigaction* ProgramFaultAction();

} // namespace veldrin::virtualport
