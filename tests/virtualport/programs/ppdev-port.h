/* The emulated module's port as the plain ppdev programs among the tests
 * drive it: /dev/parport0 opened and claimed, its registers written with
 * PPWDATA and PPWCONTROL. */
#ifndef PPDEV_PORT_H
#define PPDEV_PORT_H

#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int port;

static void write_ppdev(int control, unsigned char value) {
    ioctl(port, control ? PPWCONTROL : PPWDATA, &value);
}

/* Opens and claims the port; false, with the reason under PROGRAM's name,
 * where it cannot. */
static int claim_port(const char* program) {
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        fprintf(stderr, "%s: /dev/parport0: %s\n", program, strerror(errno));
        return 0;
    }
    return 1;
}

#endif
