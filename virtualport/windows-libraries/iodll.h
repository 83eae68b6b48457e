/* iodll.h: the routines of Veldrin's emulated io.dll, which hand every call
 * to a running veldrin-sim.exe --serve and never touch a port. Each takes
 * the port's address, and uses the Windows API calling convention (WINAPI,
 * __stdcall). A bit is 0-7; the bit routines read the port, change the bit
 * and write the byte back. Link with -lio (mingw-w64, libio.a) or io.lib
 * (Microsoft's linker). Named iodll.h, apart from the C library's io.h. */
#ifndef VELDRIN_IODLL_H
#define VELDRIN_IODLL_H

#include <windows.h>

/* The library's own build defines it as dllexport. */
#ifndef VELDRIN_PORT_ROUTINE
#define VELDRIN_PORT_ROUTINE __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

VELDRIN_PORT_ROUTINE void WINAPI PortOut(short port, char value);
VELDRIN_PORT_ROUTINE void WINAPI PortWordOut(short port, short value);
VELDRIN_PORT_ROUTINE void WINAPI PortDWordOut(short port, int value);
VELDRIN_PORT_ROUTINE char WINAPI PortIn(short port);
VELDRIN_PORT_ROUTINE short WINAPI PortWordIn(short port);
VELDRIN_PORT_ROUTINE int WINAPI PortDWordIn(short port);
VELDRIN_PORT_ROUTINE void WINAPI SetPortBit(short port, char bit);
VELDRIN_PORT_ROUTINE void WINAPI ClrPortBit(short port, char bit);
VELDRIN_PORT_ROUTINE void WINAPI NotPortBit(short port, char bit);
/* 1 when the bit is set, else 0. */
VELDRIN_PORT_ROUTINE short WINAPI GetPortBit(short port, char bit);
/* The byte moves one place towards bit 0, `in` (0 or not) becoming bit 7. */
VELDRIN_PORT_ROUTINE void WINAPI RightPortShift(short port, short in);
/* The byte moves one place towards bit 7, `in` (0 or not) becoming bit 0. */
VELDRIN_PORT_ROUTINE void WINAPI LeftPortShift(short port, short in);
/* Whether the port driver runs: always 1 for the emulated library. */
VELDRIN_PORT_ROUTINE int WINAPI IsDriverInstalled(void);

#ifdef __cplusplus
}
#endif

#endif
