// Veldrin's emulated inpout32.dll (and, built for 64-bit Windows,
// inpoutx64.dll): the routines that programs call on those libraries, by
// name, undecorated, with the Windows API calling convention, as inpout32.h
// declares them for programs. Every call goes
// to a serving veldrin-sim.exe (SimulatorLink); no port is ever touched.
#include "virtualport/windows-libraries/inpout32.h"
#include "virtualport/windows-libraries/SimulatorLink.h"

#include "platform/windows/PortLibraryRoutines.h"

#include <windows.h>

#include <type_traits>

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

// Of an address passed as a ULONG, the low 16 bits: the port address that
// the x86 IN and OUT instructions take.
USHORT Address(ULONG port) {
    return static_cast<USHORT>(port);
}

// The buffer routines: `count` items, each one call to the same port, in
// order.
template <typename Item>
void WriteEach(Routine routine, USHORT port, const Item* buffer, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        Link().Write(routine, port, buffer[i]);
    }
}

template <typename Item> void ReadEach(Routine routine, USHORT port, Item* buffer, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        buffer[i] = static_cast<Item>(Link().Read(routine, port));
    }
}

} // namespace

extern "C" {

// The value as a 16-bit integer, of which the port takes the low byte.
__declspec(dllexport) void WINAPI Out32(short port, short value) {
    Link().Write(Routine::Out32, port, value);
}

__declspec(dllexport) short WINAPI Inp32(short port) {
    return static_cast<short>(Link().Read(Routine::Inp32, port));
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
    return static_cast<UCHAR>(Link().Read(Routine::DlPortReadPortUchar, port));
}

__declspec(dllexport) USHORT WINAPI DlPortReadPortUshort(USHORT port) {
    return static_cast<USHORT>(Link().Read(Routine::DlPortReadPortUshort, port));
}

__declspec(dllexport) ULONG WINAPI DlPortReadPortUlong(ULONG port) {
    return Link().Read(Routine::DlPortReadPortUlong, Address(port));
}

__declspec(dllexport) void WINAPI DlPortWritePortUchar(USHORT port, UCHAR value) {
    Link().Write(Routine::DlPortWritePortUchar, port, value);
}

__declspec(dllexport) void WINAPI DlPortWritePortUshort(USHORT port, USHORT value) {
    Link().Write(Routine::DlPortWritePortUshort, port, value);
}

__declspec(dllexport) void WINAPI DlPortWritePortUlong(ULONG port, ULONG value) {
    Link().Write(Routine::DlPortWritePortUlong, Address(port), value);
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
    ReadEach(Routine::DlPortReadPortBufferUlong, Address(port), buffer, count);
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
    WriteEach(Routine::DlPortWritePortBufferUlong, Address(port), buffer, count);
}

} // extern "C"

// Every inpout32.dll routine of the table is one of the functions above.
#define VELDRIN_DEFINED_Io(name)
#define VELDRIN_DEFINED_InpOut32(name) static_assert(std::is_function_v<decltype(name)>);
#define VELDRIN_DEFINED(library, name, operation, width) VELDRIN_DEFINED_##library(name)
VELDRIN_PORT_ROUTINES(VELDRIN_DEFINED)

// veldrin.exe calls Out32 and IsInpOutDriverOpen as the real inpout32.dll
// exports them.
static_assert(std::is_same_v<decltype(&Out32), veldrin::Out32Routine>);
static_assert(std::is_same_v<decltype(&IsInpOutDriverOpen), veldrin::IsInpOutDriverOpenRoutine>);
