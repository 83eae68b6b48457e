/* Writes sixteen texts over ppdev 60 us apart, each a character longer than
 * the last, as a program that updates its display quickly does: each one is
 * a state of the glass, and the controller's 37 us are kept between them.
 * Usage: quick-texts */
#include "module-bus.h"
#include "ppdev-port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(void) {
    if (!claim_port("quick-texts")) {
        return 1;
    }
    initialise(write_ppdev);
    /* send_byte spends 2 us on its strobe before the wait. */
    for (const char* c = "0123456789ABCDEF"; *c != '\0'; ++c) {
        send_byte(write_ppdev, 1, (unsigned char)*c, 58000);
    }
    ioctl(port, PPRELEASE);
    close(port);
    return 0;
}
