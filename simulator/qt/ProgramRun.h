#pragma once

#include <string>
#include <vector>

namespace veldrin {
class ClosingSignals;
}

namespace veldrin::sim {

// veldrin-sim [module options] -- PROGRAM [ARGUMENT...]: runs PROGRAM on the
// emulated module, with the module window, the text echo on standard output
// and the timing reports on standard error, and returns the exit status to
// end with: PROGRAM's own (128 + the signal's number for one that a signal
// ended, as a shell gives), 126 or 127 for one that could not be started,
// 2 for a bad option, 1 when veldrin-sim itself failed. `argv` is main's, for
// Qt and for finding the port library beside the executable. A closing signal
// ends PROGRAM and then veldrin-sim.
[[nodiscard]] int RunProgramOnModule(char* argv[], const std::vector<std::string>& arguments,
                                     ClosingSignals& closingSignals);

} // namespace veldrin::sim
