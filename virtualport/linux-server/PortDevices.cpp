/*
 * Searches folder trees for the device nodes of real parallel ports, judging each node by its type
 * and device number. The mount table supplies the folders to search besides /dev, and one
 * recursive walk per folder appends to a single list that the walks share. A mount table or folder
 * that cannot be read adds nothing, and the search goes on with the rest.
 */
#include "virtualport/linux-server/PortDevices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace veldrin::virtualport {

namespace {

constexpr unsigned PpdevMajor = 99;
constexpr unsigned PrinterMajor = 6;
constexpr unsigned MemoryMajor = 1;
constexpr unsigned IoPortsMinor = 4;
// /dev/parports/0 is two deep; udev's own trees (/dev/char, /dev/serial/by-id)
// stay within three.
constexpr int FolderDepth = 3;

// A mount point as mountinfo writes it: space, tab, newline and backslash
// as octal escapes (\040).
std::string Unescaped(const std::string& field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // In `/a\040b` the backslash is at 2 and 2 + 3 < 7, so 040 becomes character 32, a space;
        // i moves to 5 and the loop's own step to `b`.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            path += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The mount points of devtmpfs: fields 5 and, after the " - ", the type.
std::vector<std::string> DevtmpfsMounts(const std::string& mountInfo) {
    std::vector<std::string> mounts;
    std::ifstream file(mountInfo);
    std::string line;
    while (std::getline(file, line)) {
        // The number of optional fields ahead of the separator varies, so the type cannot be found
        // by counting from the start.
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) {
            continue;
        }
        std::istringstream before(line.substr(0, separator));
        std::istringstream after(line.substr(separator + 3));
        std::string id, parent, numbers, root, mountPoint, type;
        before >> id >> parent >> numbers >> root >> mountPoint;
        after >> type;
        if (type == "devtmpfs") {
            mounts.push_back(Unescaped(mountPoint));
        }
    }
    return mounts;
}

void Collect(const std::filesystem::path& folder, int depth, std::vector<std::string>& found) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat status {};
        // lstat does not follow links: a link to a port is not listed, and a link to a folder is
        // not entered.
        if (::lstat(entry->path().c_str(), &status) != 0) {
            continue;
        }
        if (S_ISCHR(status.st_mode) && IsRealPortDevice(status.st_rdev)) {
            const std::string path = entry->path().string();
            if (std::find(found.begin(), found.end(), path) == found.end()) {
                found.push_back(path);
            }
        } else if (S_ISDIR(status.st_mode) && depth > 1) {
            // With depth 3 at /dev, /dev/a/b is walked at depth 1 and its subfolders are left out.
            Collect(entry->path(), depth - 1, found);
        }
    }
}

} // namespace

bool IsRealPortDevice(dev_t device) {
    // Major 1 also holds nodes such as /dev/null (1:3), so there the minor has to match too.
    return major(device) == PpdevMajor || major(device) == PrinterMajor ||
           (major(device) == MemoryMajor && minor(device) == IoPortsMinor);
}

std::vector<std::string> RealPortDevices(const std::string& mountInfo) {
    std::vector<std::string> found;
    std::vector<std::string> folders{"/dev"};
    for (const std::string& mount : DevtmpfsMounts(mountInfo)) {
        if (std::find(folders.begin(), folders.end(), mount) == folders.end()) {
            folders.push_back(mount);
        }
    }
    for (const std::string& folder : folders) {
        Collect(folder, FolderDepth, found);
    }
    return found;
}

} // namespace veldrin::virtualport
