/* Writes a text to the module with ioperm and outb, as older programs for
 * these modules do. Usage: outb-text TEXT [OTHER-PORT]: with a second
 * argument, it then writes that port too, which is not the module's. The
 * port's base address is 0x378, or OUTB_TEXT_BASE where that is set. */
#include "module-bus.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>

static unsigned short base = 0x378;

static void write_outb(int control, unsigned char value) {
    outb(value, (unsigned short)(control ? base + 2 : base));
}

int main(int argc, char** argv) {
    if (getenv("OUTB_TEXT_BASE") != NULL) {
        base = (unsigned short)strtoul(getenv("OUTB_TEXT_BASE"), NULL, 0);
    }
    if (ioperm(base, 3, 1) != 0) {
        perror("outb-text: ioperm");
        return 1;
    }
    initialise(write_outb);
    show(write_outb, argc > 1 ? argv[1] : "outb");
    /* The control register reads back with its unused bits 6 and 7 set. */
    if ((inb(base + 2) & 0xC0) != 0xC0) {
        fprintf(stderr, "outb-text: FAIL: control reads 0x%02x\n", inb(base + 2));
        return 1;
    }
    if (argc > 2) {
        outb(0, (unsigned short)strtoul(argv[2], NULL, 0));
        puts("outb-text: the other port's write went through");
    }
    return 0;
}
