/*
 * Turns a Windows error code into one line of text that keeps the number, even when the system has
 * no message for it.
 */
#include "platform/windows/WindowsErrorText.h"

#include "platform/windows/WideText.h"

namespace veldrin {

std::string WindowsErrorText(DWORD error) {
    wchar_t text[512] = {};
    // No arguments are passed, so placeholders such as %1 have to stay in the text. On failure the
    // length is 0, which leaves the message empty.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text, sizeof text / sizeof text[0], nullptr);
    std::wstring message(text, length);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    const std::string code = "(error " + std::to_string(error) + ")";
    return message.empty() ? "Windows error " + std::to_string(error)
                           : Utf8Of(message) + " " + code;
}

} // namespace veldrin
