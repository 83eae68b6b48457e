// Veldrin's emulated io.dll: the routines that programs call on io.dll, by
// name, undecorated, with the Windows API calling convention, as iodll.h
// declares them for programs. Every call goes to a serving veldrin-sim.exe
// (SimulatorLink); no port is ever touched.
#include "virtualport/windows-libraries/iodll.h"
#include "virtualport/windows-libraries/SimulatorLink.h"

#include "platform/windows/PortLibraryRoutines.h"

#include <windows.h>

#include <type_traits>

using veldrin::virtualport::Library;
using veldrin::virtualport::Routine;
using veldrin::virtualport::SimulatorLink;

namespace {

// A port library is a set of plain routines with no handle to pass state
// in: the link is the DLL's own, made when the DLL is loaded, before any
// call, so no two threads can race to make it.
SimulatorLink link(Library::Io);

SimulatorLink& Link() {
    return link;
}

std::uint8_t BitMask(char bit) {
    return static_cast<std::uint8_t>(1u << (static_cast<unsigned>(bit) & 7u));
}

// The bit routines change bits of the byte the port reads back, then write
// the whole byte, as a program that did it by hand would.
template <typename Change> void ChangeByte(Routine routine, short port, Change change) {
    const auto byte = static_cast<std::uint8_t>(Link().Read(routine, port));
    Link().Write(routine, port, change(byte));
}

} // namespace

extern "C" {

__declspec(dllexport) void WINAPI PortOut(short port, char value) {
    Link().Write(Routine::PortOut, port, value);
}

__declspec(dllexport) void WINAPI PortWordOut(short port, short value) {
    Link().Write(Routine::PortWordOut, port, value);
}

__declspec(dllexport) void WINAPI PortDWordOut(short port, int value) {
    Link().Write(Routine::PortDWordOut, port, value);
}

__declspec(dllexport) char WINAPI PortIn(short port) {
    return static_cast<char>(Link().Read(Routine::PortIn, port));
}

__declspec(dllexport) short WINAPI PortWordIn(short port) {
    return static_cast<short>(Link().Read(Routine::PortWordIn, port));
}

__declspec(dllexport) int WINAPI PortDWordIn(short port) {
    return static_cast<int>(Link().Read(Routine::PortDWordIn, port));
}

__declspec(dllexport) void WINAPI SetPortBit(short port, char bit) {
    ChangeByte(Routine::SetPortBit, port, [bit](std::uint8_t byte) { return byte | BitMask(bit); });
}

__declspec(dllexport) void WINAPI ClrPortBit(short port, char bit) {
    ChangeByte(Routine::ClrPortBit, port,
               [bit](std::uint8_t byte) { return byte & ~BitMask(bit); });
}

__declspec(dllexport) void WINAPI NotPortBit(short port, char bit) {
    ChangeByte(Routine::NotPortBit, port, [bit](std::uint8_t byte) { return byte ^ BitMask(bit); });
}

__declspec(dllexport) short WINAPI GetPortBit(short port, char bit) {
    return (Link().Read(Routine::GetPortBit, port) & BitMask(bit)) != 0 ? 1 : 0;
}

// The byte moves one place towards bit 0; `in` (0 or not) becomes bit 7.
__declspec(dllexport) void WINAPI RightPortShift(short port, short in) {
    ChangeByte(Routine::RightPortShift, port,
               [in](std::uint8_t byte) { return (byte >> 1) | (in != 0 ? 0x80 : 0x00); });
}

// The byte moves one place towards bit 7; `in` (0 or not) becomes bit 0.
__declspec(dllexport) void WINAPI LeftPortShift(short port, short in) {
    ChangeByte(Routine::LeftPortShift, port,
               [in](std::uint8_t byte) { return (byte << 1) | (in != 0 ? 0x01 : 0x00); });
}

// The emulated library needs no driver: it is always ready.
__declspec(dllexport) int WINAPI IsDriverInstalled() {
    return 1;
}

} // extern "C"

// Every io.dll routine of the table is one of the functions above.
#define VELDRIN_DEFINED_Io(name) static_assert(std::is_function_v<decltype(name)>);
#define VELDRIN_DEFINED_InpOut32(name)
#define VELDRIN_DEFINED(library, name, operation, width) VELDRIN_DEFINED_##library(name)
VELDRIN_PORT_ROUTINES(VELDRIN_DEFINED)

// veldrin.exe calls PortOut as the real io.dll exports it.
static_assert(std::is_same_v<decltype(&PortOut), veldrin::PortOutRoutine>);
