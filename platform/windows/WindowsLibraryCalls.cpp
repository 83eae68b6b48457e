/*
 * Passes library loading, routine lookup and folder queries on to Windows. Load and FindRoutine
 * return the handle or address together with an error code, while the path queries report failure
 * as an empty string. The library's path and the program's folder share one helper that grows its
 * buffer.
 */
#include "platform/windows/WindowsLibraryCalls.h"

#include "platform/windows/WindowsErrorText.h"

namespace veldrin {
namespace {

// GetModuleFileNameW truncates silently to the buffer; a path that fills the
// buffer is read again into a larger one.
std::wstring ModuleFileName(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A truncated path reports the full buffer size, so only a smaller length is complete; the
        // buffer grows from 260 to 520 to 1040 units.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

LibraryCallResult<HMODULE> WindowsLibraryCalls::Load(const wchar_t* file, DWORD flags) {
    const HMODULE module = ::LoadLibraryExW(file, nullptr, flags);
    // The error is read before another call can replace it, and is 0 on success.
    return {module, module == nullptr ? ::GetLastError() : 0};
}

LibraryCallResult<FARPROC> WindowsLibraryCalls::FindRoutine(HMODULE library, const char* routine) {
    const FARPROC address = ::GetProcAddress(library, routine);
    return {address, address == nullptr ? ::GetLastError() : 0};
}

void WindowsLibraryCalls::Free(HMODULE library) {
    ::FreeLibrary(library);
}

std::wstring WindowsLibraryCalls::PathOf(HMODULE library) {
    return ModuleFileName(library);
}

std::wstring WindowsLibraryCalls::ProgramFolder() {
    const std::wstring program = ModuleFileName(nullptr);
    const auto separator = program.find_last_of(L"\\/");
    // C:\Tools\app.exe gives C:\Tools, without a trailing separator.
    return separator == std::wstring::npos ? program : program.substr(0, separator);
}

std::wstring WindowsLibraryCalls::SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    // Fails on 32-bit Windows, which has no SysWOW64.
    UINT length = ::GetSystemWow64DirectoryW(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written, so it must not be
    // used to build the string.
    if (length == 0 || length >= MAX_PATH) {
        length = ::GetSystemDirectoryW(folder, MAX_PATH);
    }
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

std::string WindowsLibraryCalls::ErrorText(DWORD error) {
    return WindowsErrorText(error);
}

} // namespace veldrin
