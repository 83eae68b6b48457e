/*
 * Finds the file a command name stands for and reads its first bytes to tell how it would be run.
 * FindProgram gives either a path or a ready exit status and message. The two readers take such a
 * path and look for a #! line or walk the ELF program headers. They keep no state, and a file they
 * cannot open or make sense of gives nullopt rather than an error.
 */
#include "virtualport/linux-server/ProgramFile.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veldrin::virtualport {

namespace {

ProgramFile Cannot(int status, const std::string& name, const std::string& why) {
    return {std::nullopt, status, "veldrin-sim: " + name + ": " + why + "\n"};
}

// A path that stat cannot read counts as no directory, so callers test for existence on their own.
bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory test stands before the one for X_OK, because a folder with search permission would
// pass that as executable.
ProgramFile Check(const std::string& name, const std::string& path) {
    if (::access(path.c_str(), F_OK) != 0) {
        return Cannot(NotFoundStatus, name, std::strerror(errno));
    }
    if (IsDirectory(path)) {
        return Cannot(NotExecutableStatus, name, "is a directory");
    }
    if (::access(path.c_str(), X_OK) != 0) {
        return Cannot(NotExecutableStatus, name, std::strerror(errno));
    }
    return {path, 0, {}};
}

} // namespace

// A file without execute permission does not end the search: with PATH=/a:/b, a plain /a/x and an
// executable /b/x, the result is /b/x. Only when no later folder has an executable one is the
// first such refusal returned, with status 126 instead of 127.
ProgramFile FindProgram(const std::string& name, const char* searchPath) {
    if (name.find('/') != std::string::npos) {
        return Check(name, name);
    }
    // An empty entry of the PATH is the current folder, as for a shell.
    std::stringstream entries(searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    std::optional<ProgramFile> notExecutable;
    while (std::getline(entries, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), F_OK) != 0 || IsDirectory(candidate)) {
            continue;
        }
        ProgramFile found = Check(name, candidate);
        if (found.path) {
            return found;
        }
        if (!notExecutable) {
            notExecutable = found;
        }
    }
    return notExecutable ? *notExecutable : Cannot(NotFoundStatus, name, "command not found");
}

std::optional<std::string> ProgramInterpreter(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    // An empty or unreadable file ends here.
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    if (line.rfind("#!", 0) == 0) {
        // The interpreter is the line's first word, after any blanks.
        std::istringstream words(line.substr(2));
        std::string interpreter;
        if (words >> interpreter) {
            return interpreter;
        }
        return std::nullopt;
    }
    // Reading the line may have run to the end of a binary without a newline, so the stream's
    // state is reset before going back to the start.
    file.clear();
    file.seekg(0);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        return std::nullopt;
    }
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program{};
        // The step is the entry size that the file states, not the size of the struct here.
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&program), sizeof program)) {
            break;
        }
        // The stored path ends in a NUL, which the string leaves out: /lib64/ld-linux-x86-64.so.2
        // takes 28 bytes in the file and gives 27 characters. A size of 1 would be an empty path.
        if (program.p_type == PT_INTERP && program.p_filesz > 1) {
            std::string loader(program.p_filesz - 1, '\0');
            file.seekg(static_cast<std::streamoff>(program.p_offset));
            if (file.read(loader.data(), static_cast<std::streamsize>(loader.size()))) {
                return loader;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> WhyNoPreload(const std::string& name, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    // Only the identification bytes are read at first. They are laid out alike in both ELF
    // classes, while the rest of a 32-bit header does not fit this struct. A script fails the
    // magic test and gives nullopt.
    if (!file.read(reinterpret_cast<char*>(&header), EI_NIDENT) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    const std::string start = "veldrin-sim: " + name + " ";
    if (header.e_ident[EI_CLASS] != ELFCLASS64) {
        return start + "is a 32-bit program, which cannot load veldrin-sim's 64-bit port "
                       "library; build it for 64 bits (without -m32) and run it again";
    }
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return std::nullopt;
    }
    bool interpreter = false;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&program), sizeof program)) {
            break;
        }
        // One PT_INTERP entry is enough: the kernel then starts the dynamic loader, which is what
        // honours LD_PRELOAD.
        interpreter = interpreter || program.p_type == PT_INTERP;
    }
    if (interpreter) {
        return std::nullopt;
    }
    return start + "is statically linked, so it cannot load the library that gives it the "
                   "emulated port; link it dynamically (without -static) and run it again";
}

} // namespace veldrin::virtualport
