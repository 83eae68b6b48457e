/* Calls every routine that iodll.h declares, so that a program linked with an
 * import library of io.dll imports each of them: one the DLL does not
 * export, or exports for another calling convention, is a link error.
 * Linked by link-with-port-libraries.sh, never run: entry is main for gcc,
 * the entry point for Microsoft's linker. */
#include "iodll.h"

int entry(void) {
    PortOut(0x378, 0x41);
    PortWordOut(0x378, 1);
    PortDWordOut(0x378, 1);
    int sum = PortIn(0x378) + PortWordIn(0x378) + PortDWordIn(0x378);
    SetPortBit(0x37A, 0);
    ClrPortBit(0x37A, 0);
    NotPortBit(0x37A, 0);
    sum += GetPortBit(0x37A, 0);
    RightPortShift(0x378, 1);
    LeftPortShift(0x378, 0);
    return sum + IsDriverInstalled();
}
