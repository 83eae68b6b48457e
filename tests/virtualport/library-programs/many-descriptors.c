/* Opens /dev/parport0 again and again until an open fails, says with which
 * errno, then drives the port on the first descriptor and on the last one
 * that opened: the failure leaves the others whole. Usage: many-descriptors */
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

enum { MOST = 200 };

static int drive(int port) {
    unsigned char data = 0x41;
    unsigned char status = 0;
    return ioctl(port, PPCLAIM) == 0 && ioctl(port, PPWDATA, &data) == 0 &&
           ioctl(port, PPRSTATUS, &status) == 0 && ioctl(port, PPRELEASE) == 0;
}

int main(void) {
    int ports[MOST];
    int opened = 0;
    while (opened < MOST && (ports[opened] = open("/dev/parport0", O_RDWR)) >= 0) {
        ++opened;
    }
    if (opened == MOST || opened == 0) {
        fprintf(stderr, "many-descriptors: FAIL: %d opens succeeded\n", opened);
        return 1;
    }
    printf("many-descriptors: open %d failed: %s\n", opened + 1,
           errno == ENFILE   ? "ENFILE"
           : errno == EMFILE ? "EMFILE"
                             : strerror(errno));
    if (!drive(ports[0]) || !drive(ports[opened - 1])) {
        perror("many-descriptors: FAIL: a descriptor that opened");
        return 1;
    }
    /* With descriptors given back, the next open succeeds. */
    for (int i = 1; i < opened; ++i) {
        close(ports[i]);
    }
    const int again = open("/dev/parport0", O_RDWR);
    if (again < 0 || !drive(again)) {
        perror("many-descriptors: FAIL: an open after closing the others");
        return 1;
    }
    puts("many-descriptors: the descriptors that opened drive the port");
    return 0;
}
