#pragma once

#include <optional>
#include <string>

namespace veldrin::virtualport {

// The program's file as a shell finds it: a name with a slash as given, else
// the first executable file of that name on the PATH.
struct ProgramFile {
    std::optional<std::string> path;
    // Without a path: 127 for a program not found, 126 for one that cannot
    // be run, and the one line that says so.
    int exitStatus = 0;
    std::string message;
};

[[nodiscard]] ProgramFile FindProgram(const std::string& name, const char* searchPath);

// Why the preloaded library cannot reach the program at `path`, in one line
// with what to do, or nullopt when it can: an ELF program without an
// interpreter (statically linked) loads no library, nor does a 32-bit one
// take the 64-bit library. Scripts and other files are left to their
// interpreter.
[[nodiscard]] std::optional<std::string> WhyNoPreload(const std::string& name,
                                                      const std::string& path);

// The file that runs the program at `path`: a script's interpreter, from
// its "#!" line, or an ELF program's dynamic loader; none for other files.
[[nodiscard]] std::optional<std::string> ProgramInterpreter(const std::string& path);

// The shell's exit statuses for a program that could not be started.
inline constexpr int NotFoundStatus = 127;
inline constexpr int NotExecutableStatus = 126;

} // namespace veldrin::virtualport
