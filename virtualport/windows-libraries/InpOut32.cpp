// Veldrin's emulated inpout32.dll (and, built for 64-bit Windows,
// inpoutx64.dll): the routines that programs call on those libraries, by
// name, undecorated, with the Windows API calling convention. Every call goes
// to a serving veldrin-sim.exe (SimulatorLink); no port is ever touched.
#include "virtualport/windows-libraries/SimulatorLink.h"

#include <windows.h>

using veldrin::virtualport::Library;
using veldrin::virtualport::Routine;
using veldrin::virtualport::SimulatorLink;

namespace {

#ifdef _WIN64
constexpr Library ThisLibrary = Library::InpOutX64;
#else
constexpr Library ThisLibrary = Library::InpOut32;
#endif

// A port library is a set of plain routines with no handle to pass state
// in: the link is the DLL's own, made when the DLL is loaded, before any
// call, so no two threads can race to make it.
SimulatorLink link(ThisLibrary);

SimulatorLink& Link() {
    return link;
}
std::uint16_t Address(unsigned long port) {
    return static_cast<std::uint16_t>(port);
}

// The buffer routines: `count` items of `width` bytes, each one call to the
// same port, in order.
template <typename Item>
void WriteEach(Routine routine, unsigned long port, const Item* buffer, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) {
        Link().Write(routine, Address(port), buffer[i], sizeof(Item));
    }
}

template <typename Item>
void ReadEach(Routine routine, unsigned long port, Item* buffer, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) {
        buffer[i] = static_cast<Item>(Link().Read(routine, Address(port), sizeof(Item)));
    }
}

} // namespace

extern "C" {

__declspec(dllexport) void WINAPI Out32(short port, short value) {
    Link().Write(Routine::Out32, static_cast<std::uint16_t>(port),
                 static_cast<unsigned short>(value) & 0xFFu, 1);
}

__declspec(dllexport) short WINAPI Inp32(short port) {
    return static_cast<short>(Link().Read(Routine::Inp32, static_cast<std::uint16_t>(port), 1));
}

// The emulated library needs no kernel driver: it is always open.
__declspec(dllexport) BOOL WINAPI IsInpOutDriverOpen() {
    return TRUE;
}

// Whether Windows is the 64-bit one, as a program asks before it picks
// inpout32.dll or inpoutx64.dll.
__declspec(dllexport) BOOL WINAPI IsXP64Bit() {
#ifdef _WIN64
    return TRUE;
#else
    BOOL underWow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &underWow64) != FALSE && underWow64 != FALSE;
#endif
}

__declspec(dllexport) UCHAR WINAPI DlPortReadPortUchar(USHORT port) {
    return static_cast<UCHAR>(Link().Read(Routine::DlPortReadPortUchar, port, 1));
}

__declspec(dllexport) USHORT WINAPI DlPortReadPortUshort(USHORT port) {
    return static_cast<USHORT>(Link().Read(Routine::DlPortReadPortUshort, port, 2));
}

__declspec(dllexport) ULONG WINAPI DlPortReadPortUlong(ULONG port) {
    return Link().Read(Routine::DlPortReadPortUlong, Address(port), 4);
}

__declspec(dllexport) void WINAPI DlPortWritePortUchar(USHORT port, UCHAR value) {
    Link().Write(Routine::DlPortWritePortUchar, port, value, 1);
}

__declspec(dllexport) void WINAPI DlPortWritePortUshort(USHORT port, USHORT value) {
    Link().Write(Routine::DlPortWritePortUshort, port, value, 2);
}

__declspec(dllexport) void WINAPI DlPortWritePortUlong(ULONG port, ULONG value) {
    Link().Write(Routine::DlPortWritePortUlong, Address(port), value, 4);
}

__declspec(dllexport) void WINAPI
    DlPortReadPortBufferUchar(USHORT port, PUCHAR buffer, ULONG count) {
    ReadEach(Routine::DlPortReadPortBufferUchar, port, buffer, count);
}

__declspec(dllexport) void WINAPI
    DlPortReadPortBufferUshort(USHORT port, PUSHORT buffer, ULONG count) {
    ReadEach(Routine::DlPortReadPortBufferUshort, port, buffer, count);
}

__declspec(dllexport) void WINAPI
    DlPortReadPortBufferUlong(ULONG port, PULONG buffer, ULONG count) {
    ReadEach(Routine::DlPortReadPortBufferUlong, port, buffer, count);
}

__declspec(dllexport) void WINAPI
    DlPortWritePortBufferUchar(USHORT port, PUCHAR buffer, ULONG count) {
    WriteEach(Routine::DlPortWritePortBufferUchar, port, buffer, count);
}

__declspec(dllexport) void WINAPI
    DlPortWritePortBufferUshort(USHORT port, PUSHORT buffer, ULONG count) {
    WriteEach(Routine::DlPortWritePortBufferUshort, port, buffer, count);
}

__declspec(dllexport) void WINAPI
    DlPortWritePortBufferUlong(ULONG port, PULONG buffer, ULONG count) {
    WriteEach(Routine::DlPortWritePortBufferUlong, port, buffer, count);
}

} // extern "C"
