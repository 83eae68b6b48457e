/* Breaks the busy rule on every strobe, as a program that never waits for
 * the controller does: COUNT strobes of "set DDRAM address 0" over ppdev,
 * one right after the other, each while the one before still runs.
 * Usage: flood COUNT */
#include "module-bus.h"
#include "ppdev-port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const long count = argc > 1 ? atol(argv[1]) : 0;
    if (!claim_port("flood")) {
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
