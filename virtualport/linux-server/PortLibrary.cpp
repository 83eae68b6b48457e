/*
 * Derives the port library's path from the location of the running executable, then checks that
 * the file can be read and that LD_PRELOAD can carry its path. Each failure fills `message` and
 * returns nullopt; on success `message` stays as the caller left it.
 */
#include "virtualport/linux-server/PortLibrary.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace veldrin::virtualport {

std::optional<std::string> FindPortLibrary(std::string& message) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        message = "veldrin-sim: cannot tell where its own executable lies (/proc/self/exe: " +
                  error.message() + "), so it cannot find its port library\n";
        return std::nullopt;
    }
    // For /usr/bin/veldrin-sim the two parent_path calls give /usr/bin, then /usr. The configured
    // folder must be relative, since `/` with an absolute right side would discard that prefix.
    const std::filesystem::path library =
        executable.parent_path().parent_path() / VELDRIN_PORT_LIBRARY_DIR / "libveldrin-port.so";
    if (::access(library.c_str(), R_OK) != 0) {
        message = "veldrin-sim: its port library is missing: " + library.string() +
                  "; build the target veldrin-port, or install veldrin again\n";
        return std::nullopt;
    }
    // The dynamic loader splits LD_PRELOAD at spaces and colons.
    if (library.string().find_first_of(" :") != std::string::npos) {
        message = "veldrin-sim: its port library lies at " + library.string() +
                  ", a path with a space or a colon, which LD_PRELOAD cannot hold; move the "
                  "build or the installation to a folder without one\n";
        return std::nullopt;
    }
    return library.string();
}

} // namespace veldrin::virtualport
