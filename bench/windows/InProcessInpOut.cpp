// veldrin-bench-inpout32.dll: a stand-in for the emulated inpout32.dll that
// answers Out32 and Inp32 in the calling process from three bytes, with no
// simulator behind it, so that veldrin-bench.exe sets the emulated library's
// figures beside those of a port that costs nothing but the call.
#include <windows.h>

namespace {

constexpr short Base = 0x378;
constexpr short NothingDriven = 0x7F; // every status pin open

volatile LONG data = 0;
volatile LONG control = 0x0C;

} // namespace

extern "C" {

__declspec(dllexport) void WINAPI Out32(short port, short value) {
    if (port == Base) {
        data = value & 0xFF;
    } else if (port == Base + 2) {
        control = value & 0xFF;
    }
}

__declspec(dllexport) short WINAPI Inp32(short port) {
    switch (port - Base) {
    case 0:
        return static_cast<short>(data);
    case 1:
        return NothingDriven;
    case 2:
        return static_cast<short>(0xC0 | control);
    default:
        return 0xFF;
    }
}

} // extern "C"
