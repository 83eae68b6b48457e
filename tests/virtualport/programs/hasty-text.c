/* Writes a text many times with ioperm and outb, as a program that never
 * waits for the module does: after an initialisation with time to spare
 * even on a slow clone, every byte goes out without waiting for the
 * controller, so a real module, busy with the last one, ignores most of
 * them. Usage: hasty-text TEXT REPEATS */
#include "module-bus.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>

static void write_outb(int control, unsigned char value) {
    outb(value, control ? 0x37A : 0x378);
}

int main(int argc, char** argv) {
    const char* text = argc > 1 ? argv[1] : "fast";
    const int repeats = argc > 2 ? atoi(argv[2]) : 100;
    if (ioperm(0x378, 3, 1) != 0) {
        perror("hasty-text: ioperm");
        return 1;
    }
    /* Function set 8-bit, two lines; display on; clear; entry increment. */
    send_byte(write_outb, 0, 0x38, 5000000);
    send_byte(write_outb, 0, 0x38, 500000);
    send_byte(write_outb, 0, 0x0C, 500000);
    send_byte(write_outb, 0, 0x01, 10000000);
    send_byte(write_outb, 0, 0x06, 500000);
    for (int i = 0; i < repeats; ++i) {
        for (const char* c = text; *c != '\0'; ++c) {
            send_byte(write_outb, 1, (unsigned char)*c, 0);
        }
    }
    return 0;
}
