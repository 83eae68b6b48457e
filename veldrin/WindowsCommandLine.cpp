#include "veldrin/WindowsCommandLine.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <cstdlib>

namespace veldrin {

std::vector<std::string> WindowsArguments() {
    // The C runtime's split of the wide command line (wWinMain's start-up
    // makes it), by the same rules as CommandLineToArgvW, without shell32.
    std::vector<std::string> utf8;
    for (int i = 1; i < __argc && __wargv != nullptr; ++i) {
        utf8.push_back(Utf8Of(__wargv[i]));
    }
    return utf8;
}

void ShowCommandLineAnswer(const PanelCommandLine& commandLine) {
    const bool failed = commandLine.exitStatus != 0;
    const HANDLE stream = ::GetStdHandle(failed ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (::WriteFile(stream, commandLine.message.data(),
                        static_cast<DWORD>(commandLine.message.size()), &written, nullptr) != 0) {
            return;
        }
    }
    ::MessageBoxW(nullptr, Utf16Of(commandLine.message).c_str(), L"Veldrin",
                  MB_OK | (failed ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace veldrin
