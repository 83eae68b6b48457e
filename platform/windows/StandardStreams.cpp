/*
 * Gives a program's output and error text somewhere to go. The constructor keeps the handles that
 * are usable and points the others at the parent's console. Write then drops text whose handle is
 * still unusable.
 */
#include "platform/windows/StandardStreams.h"

#include "platform/windows/WideText.h"

#include <string>

namespace veldrin {

StandardStreams::StandardStreams()
    : output_(::GetStdHandle(STD_OUTPUT_HANDLE)), error_(::GetStdHandle(STD_ERROR_HANDLE)) {
    if (Usable(output_) && Usable(error_)) {
        return;
    }
    // A window program started from a command prompt gets no handles of
    // its own; it writes to that prompt's console instead.
    if (::AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) {
        return;
    }
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    // A stream redirected to a file keeps its handle; when both are missing, they share this one.
    if (!Usable(output_)) {
        output_ = console;
    }
    if (!Usable(error_)) {
        error_ = console;
    }
}

void StandardStreams::Write(HANDLE handle, std::string_view text) {
    if (!Usable(handle) || text.empty()) {
        return;
    }
    DWORD mode = 0;
    DWORD written = 0;
    // This succeeds for a console alone, so files and pipes get the bytes unchanged.
    if (::GetConsoleMode(handle, &mode) != FALSE) {
        const std::wstring wide = Utf16Of(text);
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

} // namespace veldrin
