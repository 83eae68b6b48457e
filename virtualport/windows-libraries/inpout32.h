/* inpout32.h: the routines of Veldrin's emulated inpout32.dll, and of
 * inpoutx64.dll for 64-bit programs, which hand every call to a running
 * veldrin-sim.exe --serve and never touch a port. Each takes and gives the
 * port's address and a byte (or a word, a double word, a buffer of them) and
 * uses the Windows API calling convention (WINAPI, __stdcall on 32-bit
 * Windows). Link with -linpout32 (mingw-w64, libinpout32.a) or inpout32.lib
 * (Microsoft's linker); -linpoutx64 or inpoutx64.lib for a 64-bit program. */
#ifndef VELDRIN_INPOUT32_H
#define VELDRIN_INPOUT32_H

#include <windows.h>

/* The library's own build defines it as dllexport. */
#ifndef VELDRIN_PORT_ROUTINE
#define VELDRIN_PORT_ROUTINE __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A byte to a port: the low byte of value. */
VELDRIN_PORT_ROUTINE void WINAPI Out32(short port, short value);
/* A byte from a port, in the low byte. */
VELDRIN_PORT_ROUTINE short WINAPI Inp32(short port);
/* Whether the port driver runs: always TRUE for the emulated library. */
VELDRIN_PORT_ROUTINE BOOL WINAPI IsInpOutDriverOpen(void);
/* Whether Windows is the 64-bit one. */
VELDRIN_PORT_ROUTINE BOOL WINAPI IsXP64Bit(void);

VELDRIN_PORT_ROUTINE UCHAR WINAPI DlPortReadPortUchar(USHORT port);
VELDRIN_PORT_ROUTINE USHORT WINAPI DlPortReadPortUshort(USHORT port);
VELDRIN_PORT_ROUTINE ULONG WINAPI DlPortReadPortUlong(ULONG port);
VELDRIN_PORT_ROUTINE void WINAPI DlPortWritePortUchar(USHORT port, UCHAR value);
VELDRIN_PORT_ROUTINE void WINAPI DlPortWritePortUshort(USHORT port, USHORT value);
VELDRIN_PORT_ROUTINE void WINAPI DlPortWritePortUlong(ULONG port, ULONG value);
/* count items, each read from or written to the same port, in order. */
VELDRIN_PORT_ROUTINE void WINAPI DlPortReadPortBufferUchar(USHORT port, PUCHAR buffer, ULONG count);
VELDRIN_PORT_ROUTINE void WINAPI DlPortReadPortBufferUshort(USHORT port, PUSHORT buffer,
                                                            ULONG count);
VELDRIN_PORT_ROUTINE void WINAPI DlPortReadPortBufferUlong(ULONG port, PULONG buffer, ULONG count);
VELDRIN_PORT_ROUTINE void WINAPI DlPortWritePortBufferUchar(USHORT port, PUCHAR buffer,
                                                            ULONG count);
VELDRIN_PORT_ROUTINE void WINAPI DlPortWritePortBufferUshort(USHORT port, PUSHORT buffer,
                                                             ULONG count);
VELDRIN_PORT_ROUTINE void WINAPI DlPortWritePortBufferUlong(ULONG port, PULONG buffer, ULONG count);

#ifdef __cplusplus
}
#endif

#endif
