#pragma once

#include <windows.h>

namespace veldrin {

// The routines of the two port I/O libraries, as they export them: undecorated
// names, the Windows API calling convention (__stdcall), the port address
// first.

// io.dll: the byte as an 8-bit integer.
using PortOutRoutine = void(WINAPI*)(short port, char value);
// inpout32.dll: the byte in a 16-bit integer.
using Out32Routine = void(WINAPI*)(short port, short value);
// io.dll: the byte a register reads.
using PortInRoutine = char(WINAPI*)(short port);
// inpout32.dll: the byte a register reads, in a 16-bit integer.
using Inp32Routine = short(WINAPI*)(short port);
// inpout32.dll: nonzero while its kernel driver is open.
using IsInpOutDriverOpenRoutine = BOOL(WINAPI*)();

// GetProcAddress gives every routine as a FARPROC; the cast through
// void (*)() is the one GCC accepts between unrelated function types.
template <typename Routine> Routine RoutineOf(FARPROC address) {
    return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(address));
}

} // namespace veldrin
