/* Drives the module over ppdev on the winamp cable (E on pin 1, R/W on pin
 * 14, RS on pin 16, D0-D7 on pins 2-9), waiting on the busy flag instead of
 * fixed times, as a careful program does; prints whether the flag read busy
 * right after Clear and the address counter after the text. Run on a 100 kHz
 * module, whose Clear takes 4.1 ms: a first read within 3 ms of it must find
 * the flag set; a later one (a loaded machine) proves nothing and says so.
 * Usage: ppdev-busy TEXT */
#include "module-bus.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

/* Control bits: 0 set drives pin 1 (E) low, 1 set drives pin 14 (R/W) low,
 * 2 set drives pin 16 (RS) high, 3 set drives pin 17 (E2) low. */
enum { E_LOW = 0x01, WRITE = 0x02, RS_DATA = 0x04, E2_LOW = 0x08 };

static int port;

static void control(unsigned char value) {
    ioctl(port, PPWCONTROL, &value);
}

static void write_byte(int data_register, unsigned char byte) {
    const unsigned char rest = E_LOW | WRITE | E2_LOW | (data_register ? RS_DATA : 0);
    int forward = 0;
    ioctl(port, PPDATADIR, &forward);
    control(rest);
    ioctl(port, PPWDATA, &byte);
    wait_ns(1000);
    control(rest & ~E_LOW);
    wait_ns(1000);
    control(rest);
}

/* The busy flag (bit 7) and the address counter, read with R/W high. */
static unsigned char read_busy(void) {
    const unsigned char rest = E_LOW | E2_LOW;
    int reverse = 1;
    unsigned char value = 0;
    ioctl(port, PPDATADIR, &reverse);
    control(rest);
    wait_ns(1000);
    control(rest & ~E_LOW);
    wait_ns(1000);
    ioctl(port, PPRDATA, &value);
    control(rest);
    wait_ns(1000);
    return value;
}

static int wait_ready(void) {
    int busy = 0;
    while (read_busy() & 0x80) {
        ++busy;
    }
    return busy;
}

int main(int argc, char** argv) {
    const char* text = argc > 1 ? argv[1] : "busy";
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror("ppdev-busy: /dev/parport0");
        return 1;
    }
    control(E_LOW | WRITE | E2_LOW);
    wait_ns(100000);
    /* Function set 8-bit, two lines, before the flag can be trusted. */
    write_byte(0, 0x38);
    wait_ns(5000000);
    write_byte(0, 0x38);
    wait_ns(200000);
    write_byte(0, 0x38);
    wait_ready();
    write_byte(0, 0x0C);
    wait_ready();
    write_byte(0, 0x01);
    struct timespec cleared, read;
    clock_gettime(CLOCK_MONOTONIC, &cleared);
    const int busy_after_clear = read_busy() & 0x80;
    clock_gettime(CLOCK_MONOTONIC, &read);
    const long read_us =
        (read.tv_sec - cleared.tv_sec) * 1000000L + (read.tv_nsec - cleared.tv_nsec) / 1000;
    wait_ready();
    write_byte(0, 0x06);
    wait_ready();
    for (const char* c = text; *c != '\0'; ++c) {
        write_byte(1, (unsigned char)*c);
        wait_ready();
    }
    if (busy_after_clear) {
        printf("ppdev-busy: busy after clear seen\n");
    } else if (read_us >= 3000) {
        printf("ppdev-busy: busy after clear read late (%ld us)\n", read_us);
    } else {
        printf("ppdev-busy: FAIL: not busy %ld us after clear\n", read_us);
    }
    /* The address counter reads its new value tADD (1.5 / fosc, 15 us at
     * 100 kHz) after the busy flag has fallen. */
    wait_ns(20000);
    printf("ppdev-busy: address 0x%02x\n", read_busy() & 0x7F);
    ioctl(port, PPRELEASE);
    close(port);
    return 0;
}
