#pragma once

#include "platform/windows/LibraryCalls.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace veldrin::testing {

// One call as the fake loader saw it.
struct LibraryCall {
    std::string name;    // "load", "find" or "free"
    std::string library; // the file loaded, or the library acted on
    std::string routine; // the routine looked for; empty otherwise
    DWORD flags = 0;     // LoadLibraryExW's flags; 0 otherwise

    friend bool operator==(const LibraryCall&, const LibraryCall&) = default;
};

std::ostream& operator<<(std::ostream& out, const LibraryCall& call);

LibraryCall LoadCall(const std::string& library, DWORD flags);
LibraryCall FindCall(const std::string& library, const std::string& routine);
LibraryCall FreeCall(const std::string& library);

inline constexpr const wchar_t* TestProgramFolder = L"C:\\Veldrin";
inline constexpr const wchar_t* TestSystemFolder = L"C:\\Windows\\SysWOW64";

// Stands in for Windows' loader under the port writer. It holds the libraries
// it is given, each with its routines, loads them by file name (from
// TestProgramFolder), fails every other load with ERROR_MOD_NOT_FOUND, and
// records every call in order. Its error texts are "[error N]". It outlives
// the writer, so a test also sees what the writer frees when destroyed.
class FakeLibraryLoader {
public:
    // A library that loads and exports `routines`.
    void Provide(const std::string& file, std::map<std::string, FARPROC> routines);
    // A library whose load fails with `error` (ERROR_BAD_EXE_FORMAT, say).
    void Refuse(const std::string& file, DWORD error);

    [[nodiscard]] std::unique_ptr<LibraryCalls> Calls();
    [[nodiscard]] const std::vector<LibraryCall>& Made() const { return made_; }
    // Libraries loaded and not freed.
    [[nodiscard]] int Loaded() const { return loaded_; }

    // Used by the fake calls.
    LibraryCallResult<HMODULE> Load(const wchar_t* file, DWORD flags);
    LibraryCallResult<FARPROC> FindRoutine(HMODULE library, const char* routine);
    void Free(HMODULE library);
    [[nodiscard]] std::wstring PathOf(HMODULE library) const;

private:
    struct Library {
        std::string file;
        DWORD loadError = 0;
        std::map<std::string, FARPROC> routines;
    };
    [[nodiscard]] const Library& Of(HMODULE module) const;

    std::vector<Library> libraries_;
    std::vector<LibraryCall> made_;
    int loaded_ = 0;
};

// Routines for the fake libraries, with the exports' calling convention.
// They keep no state: what a routine receives is seen through the stand-in
// DLLs under Wine.
void WINAPI IgnoredPortOut(short port, char value);
void WINAPI IgnoredOut32(short port, short value);
BOOL WINAPI DriverOpen();
BOOL WINAPI DriverClosed();

template <typename Routine> FARPROC AsFarProc(Routine routine) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(routine));
}

} // namespace veldrin::testing
