#include "simulator/core/SimOptions.h"
#include "simulator/win32/ServingSimulator.h"
#include "simulator/win32/Win32Simulator.h"
#include "virtualport/windows-server/ServeOptions.h"

#include "platform/windows/FatalErrorBox.h"
#include "platform/windows/PlatformClockAndCharacterSet.h"
#include "platform/windows/StandardStreams.h"
#include "platform/windows/WideText.h"

#include <shellapi.h>
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace {

// The arguments after the program's name, in UTF-8 as the options take them.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        utf8.push_back(veldrin::Utf8Of(arguments[i]));
    }
    ::LocalFree(arguments);
    return utf8;
}

// The usage, the version or an option's error: on the console or stream the
// program has, else in a message box.
void Tell(const veldrin::StandardStreams& streams, const std::string& text, bool error) {
    if (error ? streams.HasError() : streams.HasOutput()) {
        (error ? streams.WriteError(text) : streams.WriteOutput(text));
        return;
    }
    ::MessageBoxW(nullptr, veldrin::Utf16Of(text).c_str(), L"veldrin-sim",
                  MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace

// veldrin-sim.exe: the panel over the emulated module, with its options as on
// Linux; or, with --serve, the module alone for the emulated port libraries.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace veldrin::sim;
    const veldrin::StandardStreams streams;
    veldrin::virtualport::ServeOptions serve;
    const CommandLine commandLine =
        ParseCommandLine(Arguments(), veldrin::virtualport::ServeOptionGroup(serve));
    if (!commandLine.options) {
        Tell(streams, commandLine.message, commandLine.exitStatus != 0);
        return commandLine.exitStatus;
    }
    try {
        if (serve.serve) {
            ServingSimulator simulator(*commandLine.options, streams, serve.recordPath);
            return simulator.Run();
        }
        Win32Simulator simulator(*commandLine.options, streams,
                                 veldrin::PlatformClockAndCharacterSet());
        return simulator.Run();
    } catch (const std::exception& error) {
        // A window or the pipe could not be made: the handlers' own errors
        // never come this far.
        veldrin::Win32MessageBoxErrorReporter()(
            std::string("veldrin-sim cannot start: ") + error.what(), nullptr);
        return 1;
    }
}
