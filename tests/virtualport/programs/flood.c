/* Breaks the busy rule on every strobe, as a program that never waits for
 * the controller does: COUNT strobes of "set DDRAM address 0" over ppdev,
 * one right after the other, each while the one before still runs.
 * Usage: flood COUNT */
#include "module-bus.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int port;

static void write_ppdev(int control, unsigned char value) {
    ioctl(port, control ? PPWCONTROL : PPWDATA, &value);
}

int main(int argc, char** argv) {
    const long count = argc > 1 ? atol(argv[1]) : 0;
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror("flood: /dev/parport0");
        return 1;
    }
    initialise(write_ppdev);
    write_ppdev(0, 0x80); /* 1 AAAAAAA: DDRAM address 0 */
    for (long i = 0; i < count; ++i) {
        write_ppdev(1, CONTROL_INSTRUCTION_PULSE);
        write_ppdev(1, CONTROL_INSTRUCTION_REST);
    }
    ioctl(port, PPRELEASE);
    return 0;
}
