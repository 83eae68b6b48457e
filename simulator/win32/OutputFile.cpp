/*
 * Opens an output file for a caller that names its purpose and option, so one error text serves
 * them all.
 */
#include "simulator/win32/OutputFile.h"

#include "platform/windows/FatalErrorBox.h"

#include <filesystem>

namespace veldrin::sim {

bool OpenOutputFile(std::ofstream& file, const std::string& path, const std::string& what,
                    const std::string& option) {
    // The u8string makes the path read as UTF-8, not in the system's code page; binary keeps each
    // newline one byte.
    file.open(std::filesystem::path(std::u8string(path.begin(), path.end())),
              std::ios::out | std::ios::trunc | std::ios::binary);
    if (file) {
        return true;
    }
    Win32MessageBoxErrorReporter()("veldrin-sim: cannot write " + what + " to '" + path +
                                       "'; give " + option + " a file in a folder you can write to",
                                   nullptr);
    return false;
}

} // namespace veldrin::sim
