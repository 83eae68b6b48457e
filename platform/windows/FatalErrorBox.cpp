#include "platform/windows/FatalErrorBox.h"

#include "platform/windows/WideText.h"

namespace veldrin {

Win32FatalErrorReporter Win32MessageBoxErrorReporter() {
    return [](const std::string& message, HWND owner) {
        // Standard error first, so the text is there even if the box is
        // never dismissed. A program started from Explorer has none.
        const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
        if (error != nullptr && error != INVALID_HANDLE_VALUE) {
            const std::string line = message + "\n";
            DWORD written = 0;
            ::WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
        ::MessageBoxW(owner, Utf16Of(message).c_str(), L"Veldrin",
                      MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    };
}

} // namespace veldrin
