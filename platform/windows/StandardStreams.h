#pragma once

#include <windows.h>

#include <string_view>

namespace veldrin {

// A window program's standard output and error, where it has them: the
// handles it was started with (a file or pipe it was redirected to, or the
// terminal under Wine), or else the console of the command prompt that
// started it. A program started from Explorer has neither.
class StandardStreams {
public:
    // Takes over the console of the process that started this one when the
    // standard handles are missing.
    StandardStreams();

    [[nodiscard]] bool HasOutput() const { return Usable(output_); }
    [[nodiscard]] bool HasError() const { return Usable(error_); }

    // UTF-8 text; nothing where the stream is missing or refuses it. A
    // console shows it as its characters, a file or pipe gets the bytes.
    void WriteOutput(std::string_view text) const { Write(output_, text); }
    void WriteError(std::string_view text) const { Write(error_, text); }

private:
    static bool Usable(HANDLE handle) {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void Write(HANDLE handle, std::string_view text);

    HANDLE output_ = nullptr;
    HANDLE error_ = nullptr;
};

} // namespace veldrin
