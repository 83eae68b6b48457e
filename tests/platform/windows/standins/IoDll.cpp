// A stand-in for the port I/O library io.dll: its PortOut, exported
// undecorated with the Windows API calling convention, records each write
// instead of making it. Built without PortOut (VELDRIN_STANDIN_WITHOUT_PORTOUT)
// it stands for some other library of the same name.
#include "tests/platform/windows/standins/PortCallLog.h"

#include <windows.h>

using namespace veldrin::standin;

extern "C" {

#ifndef VELDRIN_STANDIN_WITHOUT_PORTOUT
__declspec(dllexport) void WINAPI PortOut(short port, char value) {
    LogWrite("io.dll", "PortOut", port, static_cast<unsigned char>(value));
}
#else
__declspec(dllexport) int WINAPI SomethingElse() {
    return 0;
}
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        LogLoaded("io.dll");
    } else if (reason == DLL_PROCESS_DETACH) {
        CloseLog();
    }
    return TRUE;
}

} // extern "C"
