/* Raises E with a byte on the bus and ends there, in the middle of its write
 * cycle: the text before it stands. Usage: half-byte */
#include "module-bus.h"

#include <stdio.h>
#include <sys/io.h>

static void write_outb(int control, unsigned char value) {
    outb(value, control ? 0x37A : 0x378);
}

int main(void) {
    if (ioperm(0x378, 3, 1) != 0) {
        perror("half-byte: ioperm");
        return 1;
    }
    initialise(write_outb);
    show(write_outb, "half");
    write_outb(1, CONTROL_DATA_REST);
    write_outb(0, 'X');
    write_outb(1, CONTROL_DATA_PULSE);
    return 3;
}
