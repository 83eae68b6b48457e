#pragma once

#include "virtualport/wire/PortCall.h"

#include <windows.h>

#include <string>

namespace veldrin::virtualport {

// An emulated library just built, loaded as a program loads it; let go at
// the end of the scope, which closes its pipe.
class LoadedLibrary {
public:
    explicit LoadedLibrary(Library library) {
        // The build folder as Wine shows it: drive Z: is the root of the
        // Unix file system.
        std::wstring path = L"Z:" VELDRIN_PORT_LIBRARIES_DIRECTORY L"/";
        for (const char* c = LibraryName(library); *c != '\0'; ++c) {
            path += static_cast<wchar_t>(*c);
        }
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        module_ = ::LoadLibraryW(path.c_str());
    }
    ~LoadedLibrary() {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // A routine as GetProcAddress finds it by name, cast to the type it is
    // called through. The types below take every argument as 32 bits: on
    // x86 each argument of a __stdcall routine fills a 32-bit slot of the
    // stack, whatever its type, and the routine takes the low part of it, as
    // programs that declare the routines with ints rely on.
    template <typename Type> [[nodiscard]] Type Find(const char* name) const {
        const FARPROC found = module_ == nullptr ? nullptr : ::GetProcAddress(module_, name);
        return reinterpret_cast<Type>(reinterpret_cast<void (*)()>(found));
    }

    [[nodiscard]] bool Exports(const char* name) const {
        return module_ != nullptr && ::GetProcAddress(module_, name) != nullptr;
    }

private:
    HMODULE module_ = nullptr;
};

} // namespace veldrin::virtualport
