/*
 * Answers library loads, routine lookups and frees from a list that a test fills in, and logs them
 * in order. The object handed to the code under test only forwards to the loader it was made from,
 * so the list, the log and the count of loaded libraries stay readable after that object is gone.
 * A load searches the list by file name and returns a handle that encodes the position found;
 * lookups, frees and path queries turn the handle back into the entry.
 */
#include "tests/platform/windows/FakeLibraryLoader.h"

#include "platform/windows/WideText.h"

#include <stdexcept>

namespace veldrin::testing {
namespace {

class FakeLibraryCalls final : public LibraryCalls {
public:
    explicit FakeLibraryCalls(FakeLibraryLoader& loader) : loader_(loader) {}

    LibraryCallResult<HMODULE> Load(const wchar_t* file, DWORD flags) override {
        return loader_.Load(file, flags);
    }
    LibraryCallResult<FARPROC> FindRoutine(HMODULE library, const char* routine) override {
        return loader_.FindRoutine(library, routine);
    }
    void Free(HMODULE library) override { loader_.Free(library); }
    std::wstring PathOf(HMODULE library) override { return loader_.PathOf(library); }
    std::wstring ProgramFolder() override { return TestProgramFolder; }
    std::wstring SystemFolder() override { return TestSystemFolder; }
    std::string ErrorText(DWORD error) override { return "[error " + std::to_string(error) + "]"; }

private:
    // A reference, so the loader must outlive this object: a Free made while its owner is being
    // destroyed still lands in the loader's log.
    FakeLibraryLoader& loader_;
};

// Module handles are the library's index plus one, never null.
HMODULE HandleOf(std::size_t index) {
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(index + 1));
}

} // namespace

std::ostream& operator<<(std::ostream& out, const LibraryCall& call) {
    out << call.name << "(" << call.library;
    if (!call.routine.empty()) {
        out << ", " << call.routine;
    }
    if (call.flags != 0) {
        // Back to decimal afterwards, since std::hex stays set on the stream and would change
        // numbers printed later.
        out << ", flags 0x" << std::hex << call.flags << std::dec;
    }
    return out << ")";
}

LibraryCall LoadCall(const std::string& library, DWORD flags) {
    return {"load", library, "", flags};
}

LibraryCall FindCall(const std::string& library, const std::string& routine) {
    return {"find", library, routine, 0};
}

LibraryCall FreeCall(const std::string& library) {
    return {"free", library, "", 0};
}

void FakeLibraryLoader::Provide(const std::string& file, std::map<std::string, FARPROC> routines) {
    // Entries are only appended, so handles given earlier keep their meaning. If a file is
    // provided twice, Load finds the first entry.
    libraries_.push_back({file, 0, std::move(routines)});
}

void FakeLibraryLoader::Refuse(const std::string& file, DWORD error) {
    libraries_.push_back({file, error, {}});
}

std::unique_ptr<LibraryCalls> FakeLibraryLoader::Calls() {
    return std::make_unique<FakeLibraryCalls>(*this);
}

LibraryCallResult<HMODULE> FakeLibraryLoader::Load(const wchar_t* file, DWORD flags) {
    const std::string name = Utf8Of(file);
    // Recorded before the search, so a failed load shows in the log too.
    made_.push_back(LoadCall(name, flags));
    for (std::size_t index = 0; index < libraries_.size(); ++index) {
        if (libraries_[index].file == name) {
            if (libraries_[index].loadError != 0) {
                return {nullptr, libraries_[index].loadError};
            }
            ++loaded_;
            return {HandleOf(index), 0};
        }
    }
    return {nullptr, ERROR_MOD_NOT_FOUND};
}

LibraryCallResult<FARPROC> FakeLibraryLoader::FindRoutine(HMODULE library, const char* routine) {
    const Library& found = Of(library);
    made_.push_back(FindCall(found.file, routine));
    const auto entry = found.routines.find(routine);
    if (entry == found.routines.end()) {
        return {nullptr, ERROR_PROC_NOT_FOUND};
    }
    return {entry->second, 0};
}

void FakeLibraryLoader::Free(HMODULE library) {
    made_.push_back(FreeCall(Of(library).file));
    // The entry stays in the list, so a later load of the file gives the same handle.
    --loaded_;
}

std::wstring FakeLibraryLoader::PathOf(HMODULE library) const {
    return std::wstring(TestProgramFolder) + L"\\" + Utf16Of(Of(library).file);
}

const FakeLibraryLoader::Library& FakeLibraryLoader::Of(HMODULE module) const {
    const auto index = reinterpret_cast<std::uintptr_t>(module);
    // With two libraries, handles 1 and 2 are valid; 0 and 3 throw.
    if (index == 0 || index > libraries_.size()) {
        throw std::logic_error("the port writer used a module handle the loader never gave");
    }
    return libraries_[index - 1];
}

void WINAPI IgnoredPortOut(short, char) {}
void WINAPI IgnoredOut32(short, short) {}
BOOL WINAPI DriverOpen() {
    return TRUE;
}
BOOL WINAPI DriverClosed() {
    return FALSE;
}

} // namespace veldrin::testing
