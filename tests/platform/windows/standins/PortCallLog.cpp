#include "tests/platform/windows/standins/PortCallLog.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace veldrin::standin {
namespace {

// A port library is a set of plain routines with no handle to pass state in:
// the log is the DLL's own. Binary, so that lines end in a bare line feed.
std::FILE* Log() {
    static std::FILE* const log = [] {
        const wchar_t* path = _wgetenv(L"VELDRIN_PORT_LOG");
        return path == nullptr ? nullptr : _wfopen(path, L"ab");
    }();
    return log;
}

long long Tick() {
    LARGE_INTEGER tick;
    ::QueryPerformanceCounter(&tick);
    return tick.QuadPart;
}

} // namespace

void LogLoaded(const char* library) {
    if (std::FILE* log = Log()) {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        std::fprintf(log, "%s loaded %lld\n", library, frequency.QuadPart);
        std::fflush(log);
    }
}

void LogWrite(const char* library, const char* routine, int port, int value) {
    // The tick first, before any work of the log's own.
    const long long tick = Tick();
    if (std::FILE* log = Log()) {
        std::fprintf(log, "%s %s %d %d %lld\n", library, routine, port, value, tick);
        std::fflush(log);
    }
}

void LogDriverQuestion(const char* library, int answer) {
    if (std::FILE* log = Log()) {
        std::fprintf(log, "%s IsInpOutDriverOpen %d\n", library, answer);
        std::fflush(log);
    }
}

void CloseLog() {
    if (std::FILE* log = Log()) {
        std::fclose(log);
    }
}

} // namespace veldrin::standin
