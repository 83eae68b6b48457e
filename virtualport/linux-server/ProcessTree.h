#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace veldrin::virtualport {

// The processes below `root` that still run, its children, theirs and so on,
// as the `procFolder` (/proc) lists them now; zombies, which have ended, are
// left out, and so is `root` itself. A process that forks while this reads
// may have children it does not list: ask again after acting on these.
[[nodiscard]] std::vector<pid_t> RunningDescendants(pid_t root,
                                                    const std::string& procFolder = "/proc");

} // namespace veldrin::virtualport
