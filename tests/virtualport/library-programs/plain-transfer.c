/* read() and write() on a ppdev descriptor, as a program that takes the
 * port for a printer makes them, before its claim and after it; and the
 * ioctls that follow still get their own answers and drive the module.
 * Usage: plain-transfer TEXT */
#include "../programs/module-bus.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

static int port;
static int failures;

static void expect(long result, long wanted, int error, const char* what) {
    if (result != wanted || (wanted < 0 && errno != error)) {
        fprintf(stderr, "plain-transfer: FAIL: %s gave %ld (%s), expected %ld (%s)\n", what, result,
                strerror(errno), wanted, wanted < 0 ? strerror(error) : "-");
        ++failures;
    }
}

static void write_ppdev(int control, unsigned char value) {
    expect(ioctl(port, control ? PPWCONTROL : PPWDATA, &value), 0, 0, "a register write");
}

int main(int argc, char** argv) {
    /* As long as a request and a reply: nothing may take them for one. */
    const char request[32] = "a request's worth of a printer ";
    char reply[24];
    port = open("/dev/parport0", O_RDWR);
    if (port < 0) {
        perror("plain-transfer: /dev/parport0");
        return 1;
    }
    expect(write(port, request, sizeof request), -1, EINVAL, "write before the claim");
    expect(read(port, reply, sizeof reply), -1, EINVAL, "read before the claim");
    expect(read(port, reply, 0), -1, EINVAL, "an empty read before the claim");
    expect(ioctl(port, PPCLAIM), 0, 0, "PPCLAIM");
    expect(write(port, request, sizeof request), 0, 0, "write");
    expect(write(port, request, 24), 0, 0, "a write of a reply's size");
    expect(read(port, reply, sizeof reply), -1, EIO, "read");
    expect(read(port, reply, 0), 0, 0, "an empty read");
    const struct iovec parts[2] = {{(void*)request, 16}, {(void*)request, 16}};
    expect(writev(port, parts, 2), 0, 0, "writev");
    expect(send(port, request, sizeof request, 0), -1, ENOTSOCK, "send");
    unsigned char status = 0;
    expect(ioctl(port, PPRSTATUS, &status), 0, 0, "PPRSTATUS");
    int mode = -1;
    expect(ioctl(port, PPGETMODE, &mode), 0, 0, "PPGETMODE");
    expect(mode, IEEE1284_MODE_COMPAT, 0, "the mode PPGETMODE gave");
    initialise(write_ppdev);
    show(write_ppdev, argc > 1 ? argv[1] : "plain");
    expect(ioctl(port, PPRELEASE), 0, 0, "PPRELEASE");
    expect(write(port, request, sizeof request), -1, EINVAL, "write after the release");
    close(port);
    return failures == 0 ? 0 : 1;
}
