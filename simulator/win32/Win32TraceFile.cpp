/*
 * Opens a file or device for the pin trace and writes to it through the Windows file calls.
 * OpenWin32TraceFile returns either the cause of a refusal or a Win32TraceFile, which owns the
 * handle and closes it when destroyed. Whether the handle is a disk file is settled once at
 * opening, and only a disk file is ever cut. Errors travel as the nearest errno value together
 * with the system's text.
 */
#include "simulator/win32/Win32TraceFile.h"

#include "platform/windows/WideText.h"
#include "platform/windows/WindowsErrorText.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

namespace veldrin::sim {

namespace {

// The errno value nearest to a Windows error, which picks the advice; 0 for
// one with no advice of its own.
int NearestErrno(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return 0;
    }
}

TraceFileError ErrorOf(DWORD error) {
    return {NearestErrno(error), WindowsErrorText(error)};
}

class Win32TraceFile final : public TraceOutput {
public:
    Win32TraceFile(HANDLE file, bool disk) : file_(file), disk_(disk) {}
    ~Win32TraceFile() override { ::CloseHandle(file_); }
    Win32TraceFile(const Win32TraceFile&) = delete;
    Win32TraceFile& operator=(const Win32TraceFile&) = delete;

    std::size_t Write(std::string_view bytes, TraceFileError& error) override {
        // WriteFile takes a 32-bit count, so a longer view is capped at 4294967295 bytes. The
        // returned count may thus be less than was given, and the caller has to go on with the
        // rest.
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        DWORD written = 0;
        if (!::WriteFile(file_, bytes.data(), count, &written, nullptr)) {
            error = ErrorOf(::GetLastError());
            return 0;
        }
        // Success with nothing written is turned into an error, since 0 is the return value for
        // failure; empty `bytes` end here too.
        if (written == 0) {
            error = ErrorOf(ERROR_WRITE_FAULT);
            return 0;
        }
        return written;
    }

    void CutTo(std::uint64_t length) override {
        LARGE_INTEGER place{};
        place.QuadPart = static_cast<LONGLONG>(length);
        // SetEndOfFile cuts at the file pointer, so the pointer moves first, and the next write
        // goes on from there.
        if (disk_ && ::SetFilePointerEx(file_, place, nullptr, FILE_BEGIN)) {
            ::SetEndOfFile(file_);
        }
    }

private:
    HANDLE file_;
    bool disk_;
};

} // namespace

TraceOpening OpenWin32TraceFile(const std::string& path) {
    // Opened as it stands: the content goes only once the file is ours,
    // which the sharing mode makes it from the open on.
    const HANDLE file = ::CreateFileW(Utf16Of(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            return {nullptr, {TraceRefusal::Cause::InUse, ErrorOf(error)}};
        }
        return {nullptr, {TraceRefusal::Cause::Error, ErrorOf(error)}};
    }
    const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
    // A newly opened file stands at position 0, so this empties it; a pipe or console has no end
    // to set.
    if (disk) {
        ::SetEndOfFile(file);
    }
    return {std::make_unique<Win32TraceFile>(file, disk), {}};
}

} // namespace veldrin::sim
