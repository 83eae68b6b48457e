/* Calls every routine that inpout32.h declares, so that a program linked with
 * an import library of inpout32.dll or inpoutx64.dll imports each of them:
 * one the DLL does not export, or exports for another calling convention, is
 * a link error. Linked by link-with-port-libraries.sh, never run: entry is main for gcc,
 * the entry point for Microsoft's linker. */
#include "inpout32.h"

int entry(void) {
    UCHAR bytes[2] = {0};
    USHORT words[2] = {0};
    ULONG longs[2] = {0};
    Out32(0x378, 0x41);
    int sum = Inp32(0x378) + IsInpOutDriverOpen() + IsXP64Bit();
    sum +=
        DlPortReadPortUchar(0x378) + DlPortReadPortUshort(0x378) + (int)DlPortReadPortUlong(0x378);
    DlPortWritePortUchar(0x378, 1);
    DlPortWritePortUshort(0x378, 1);
    DlPortWritePortUlong(0x378, 1);
    DlPortReadPortBufferUchar(0x378, bytes, 2);
    DlPortReadPortBufferUshort(0x378, words, 2);
    DlPortReadPortBufferUlong(0x378, longs, 2);
    DlPortWritePortBufferUchar(0x378, bytes, 2);
    DlPortWritePortBufferUshort(0x378, words, 2);
    DlPortWritePortBufferUlong(0x378, longs, 2);
    return sum;
}
