#pragma once

#include <windows.h>

#include <string>

namespace veldrin {

// What one call gave back: the module or routine, or, when that is null, the
// error code that GetLastError gave right after the call. Carrying the code
// with the result keeps it safe from later calls.
template <typename Value> struct LibraryCallResult {
    Value value = nullptr;
    DWORD error = 0;
};

// The Windows calls by which the port writer finds its library, behind an
// interface so that tests can stand a fake in for the loader.
class LibraryCalls {
public:
    virtual ~LibraryCalls() = default;
    // LoadLibraryExW(file, nullptr, flags).
    virtual LibraryCallResult<HMODULE> Load(const wchar_t* file, DWORD flags) = 0;
    // GetProcAddress.
    virtual LibraryCallResult<FARPROC> FindRoutine(HMODULE library, const char* routine) = 0;
    // FreeLibrary.
    virtual void Free(HMODULE library) = 0;
    // The file a loaded library came from.
    virtual std::wstring PathOf(HMODULE library) = 0;
    // The folder that holds the running program.
    virtual std::wstring ProgramFolder() = 0;
    // The system folder that this 32-bit program loads from: SysWOW64 on
    // 64-bit Windows, System32 on 32-bit Windows.
    virtual std::wstring SystemFolder() = 0;
    // Windows' text for an error code.
    virtual std::string ErrorText(DWORD error) = 0;
};

} // namespace veldrin
