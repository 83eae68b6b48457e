/* Counts from 1 to COUNT on the module's line one over ppdev, in the
 * datasheet's time: each number eight digits wide at the line's start, and
 * before it eight dashes in its place, so that every write changes the text:
 * sixteen texts a number, the last one COUNT itself. Usage: counter COUNT */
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
    if (!claim_port("counter")) {
        return 1;
    }
    initialise(write_ppdev);
    for (long i = 1; i <= count; ++i) {
        char number[24];
        snprintf(number, sizeof number, "%08ld", i);
        send_byte(write_ppdev, 0, 0x80, 50000); /* 1 AAAAAAA: DDRAM address 0 */
        show(write_ppdev, "--------");
        send_byte(write_ppdev, 0, 0x80, 50000);
        show(write_ppdev, number);
    }
    ioctl(port, PPRELEASE);
    return 0;
}
