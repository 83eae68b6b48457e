/* Writes a text to the module with ioperm and outb, as older programs for
 * these modules do. Usage: outb-text TEXT [OTHER-PORT]: with a second
 * argument, it then writes that port too, which is not the module's. */
#include "module-bus.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>

static void write_outb(int control, unsigned char value) {
    outb(value, control ? 0x37A : 0x378);
}

int main(int argc, char** argv) {
    if (ioperm(0x378, 3, 1) != 0) {
        perror("outb-text: ioperm");
        return 1;
    }
    initialise(write_outb);
    show(write_outb, argc > 1 ? argv[1] : "outb");
    /* The control register reads back with its unused bits 6 and 7 set. */
    if ((inb(0x37A) & 0xC0) != 0xC0) {
        fprintf(stderr, "outb-text: FAIL: control reads 0x%02x\n", inb(0x37A));
        return 1;
    }
    if (argc > 2) {
        outb(0, (unsigned short)strtoul(argv[2], NULL, 0));
        puts("outb-text: the other port's write went through");
    }
    return 0;
}
