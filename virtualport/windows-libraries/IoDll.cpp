// Veldrin's emulated io.dll: the routines that programs call on io.dll, by
// name, undecorated, with the Windows API calling convention. Every call goes
// to a serving veldrin-sim.exe (SimulatorLink); no port is ever touched.
#include "virtualport/windows-libraries/SimulatorLink.h"

#include <windows.h>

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
std::uint16_t Address(short port) {
    return static_cast<std::uint16_t>(port);
}

std::uint8_t Byte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value);
}

// The bit routines change one bit of the byte the port reads back, then
// write the whole byte, as a program that did it by hand would.
void WriteChanged(Routine routine, short port, std::uint8_t value) {
    Link().Write(routine, Address(port), value, 1);
}

std::uint8_t Current(Routine routine, short port) {
    return Byte(Link().Read(routine, Address(port), 1));
}

std::uint8_t BitMask(char bit) {
    return static_cast<std::uint8_t>(1u << (static_cast<unsigned>(bit) & 7u));
}

} // namespace

extern "C" {

__declspec(dllexport) void WINAPI PortOut(short port, char value) {
    Link().Write(Routine::PortOut, Address(port), static_cast<unsigned char>(value), 1);
}

__declspec(dllexport) void WINAPI PortWordOut(short port, short value) {
    Link().Write(Routine::PortWordOut, Address(port), static_cast<unsigned short>(value), 2);
}

__declspec(dllexport) void WINAPI PortDWordOut(short port, int value) {
    Link().Write(Routine::PortDWordOut, Address(port), static_cast<std::uint32_t>(value), 4);
}

__declspec(dllexport) char WINAPI PortIn(short port) {
    return static_cast<char>(Link().Read(Routine::PortIn, Address(port), 1));
}

__declspec(dllexport) short WINAPI PortWordIn(short port) {
    return static_cast<short>(Link().Read(Routine::PortWordIn, Address(port), 2));
}

__declspec(dllexport) int WINAPI PortDWordIn(short port) {
    return static_cast<int>(Link().Read(Routine::PortDWordIn, Address(port), 4));
}

__declspec(dllexport) void WINAPI SetPortBit(short port, char bit) {
    WriteChanged(Routine::SetPortBit, port, Current(Routine::SetPortBit, port) | BitMask(bit));
}

__declspec(dllexport) void WINAPI ClrPortBit(short port, char bit) {
    WriteChanged(Routine::ClrPortBit, port,
                 Current(Routine::ClrPortBit, port) & static_cast<std::uint8_t>(~BitMask(bit)));
}

__declspec(dllexport) void WINAPI NotPortBit(short port, char bit) {
    WriteChanged(Routine::NotPortBit, port, Current(Routine::NotPortBit, port) ^ BitMask(bit));
}

__declspec(dllexport) short WINAPI GetPortBit(short port, char bit) {
    return (Current(Routine::GetPortBit, port) & BitMask(bit)) != 0 ? 1 : 0;
}

// The byte moves one place towards bit 0; `in` (0 or not) becomes bit 7.
__declspec(dllexport) void WINAPI RightPortShift(short port, short in) {
    const std::uint8_t shifted = Current(Routine::RightPortShift, port) >> 1;
    WriteChanged(Routine::RightPortShift, port,
                 static_cast<std::uint8_t>(shifted | (in != 0 ? 0x80 : 0x00)));
}

// The byte moves one place towards bit 7; `in` (0 or not) becomes bit 0.
__declspec(dllexport) void WINAPI LeftPortShift(short port, short in) {
    const std::uint8_t shifted =
        static_cast<std::uint8_t>(Current(Routine::LeftPortShift, port) << 1);
    WriteChanged(Routine::LeftPortShift, port,
                 static_cast<std::uint8_t>(shifted | (in != 0 ? 0x01 : 0x00)));
}

// The emulated library needs no driver: it is always ready.
__declspec(dllexport) int WINAPI IsDriverInstalled() {
    return 1;
}

} // extern "C"
