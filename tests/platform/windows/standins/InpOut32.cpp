// A stand-in for the port I/O library inpout32.dll: Out32 records each write
// instead of making it, and IsInpOutDriverOpen says the kernel driver is open
// (or closed, when built with VELDRIN_STANDIN_DRIVER_CLOSED, as when Windows
// has refused the driver). Both are exported undecorated with the Windows API
// calling convention.
#include "tests/platform/windows/standins/PortCallLog.h"

#include <windows.h>

using namespace veldrin::standin;

namespace {
#ifdef VELDRIN_STANDIN_DRIVER_CLOSED
constexpr BOOL DriverIsOpen = FALSE;
#else
constexpr BOOL DriverIsOpen = TRUE;
#endif
} // namespace

extern "C" {

// The value as received: a 16-bit integer, so a byte widened with its sign
// shows as negative.
__declspec(dllexport) void WINAPI Out32(short port, short value) {
    LogWrite("inpout32.dll", "Out32", port, value);
}

__declspec(dllexport) BOOL WINAPI IsInpOutDriverOpen() {
    LogDriverQuestion("inpout32.dll", DriverIsOpen);
    return DriverIsOpen;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        LogLoaded("inpout32.dll");
    } else if (reason == DLL_PROCESS_DETACH) {
        CloseLog();
    }
    return TRUE;
}

} // extern "C"
