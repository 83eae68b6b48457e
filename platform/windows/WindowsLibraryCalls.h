/*
 * Declares the LibraryCalls implementation that goes to Windows itself, so that code holding the
 * interface can load libraries, look up routines and find folders without calling the system
 * directly.
 */
#pragma once

#include "platform/windows/LibraryCalls.h"

namespace veldrin {

// The real calls of kernel32.
class WindowsLibraryCalls final : public LibraryCalls {
public:
    LibraryCallResult<HMODULE> Load(const wchar_t* file, DWORD flags) override;
    LibraryCallResult<FARPROC> FindRoutine(HMODULE library, const char* routine) override;
    void Free(HMODULE library) override;
    std::wstring PathOf(HMODULE library) override;
    std::wstring ProgramFolder() override;
    std::wstring SystemFolder() override;
    std::string ErrorText(DWORD error) override;
};

} // namespace veldrin
