/* Reads the module back over ppdev on the winamp cable (E on pin 1, R/W on
 * pin 14, RS on pin 16, D0-D7 on pins 2-9), making three mistakes that a
 * real module answers with garbage: a data read straight after a data write
 * with no address set between (the datasheet's invalid read), a data read
 * while Clear still runs, and R/W raised while E is high. Run on a 100 kHz
 * module, whose instructions take 100 us and Clear 4.1 ms; prints the busy
 * flag and address counter read during and after a Clear, and how long after
 * the Clear its reads came, as a loaded machine may make them late.
 * Usage: ppdev-reads */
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

static void direction(int reverse) {
    ioctl(port, PPDATADIR, &reverse);
}

static void write_byte(int data_register, unsigned char byte, long run_ns) {
    const unsigned char rest = E_LOW | WRITE | E2_LOW | (data_register ? RS_DATA : 0);
    direction(0);
    control(rest);
    ioctl(port, PPWDATA, &byte);
    wait_ns(1000);
    control(rest & ~E_LOW);
    wait_ns(1000);
    control(rest);
    wait_ns(run_ns);
}

static unsigned char read_register(int data_register) {
    const unsigned char rest = E_LOW | E2_LOW | (data_register ? RS_DATA : 0);
    unsigned char value = 0;
    direction(1);
    control(rest);
    wait_ns(1000);
    control(rest & ~E_LOW);
    wait_ns(1000);
    ioctl(port, PPRDATA, &value);
    control(rest);
    wait_ns(1000);
    return value;
}

int main(void) {
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror("ppdev-reads: /dev/parport0");
        return 1;
    }
    control(E_LOW | WRITE | E2_LOW);
    wait_ns(100000);
    write_byte(0, 0x38, 5000000);
    write_byte(0, 0x38, 200000);
    write_byte(0, 0x0C, 200000);
    write_byte(0, 0x01, 5000000);
    write_byte(0, 0x06, 200000);
    write_byte(1, 'A', 200000);
    write_byte(1, 'B', 200000);
    /* Straight after the writes, with no address set. */
    read_register(1);
    wait_ns(200000);
    /* Within Clear's 4.1 ms, unless the machine held the program back: the
     * busy flag with the address from before the Clear (0x03, after "AB" and
     * the read), then a data read. */
    struct timespec cleared, read;
    write_byte(0, 0x01, 0);
    clock_gettime(CLOCK_MONOTONIC, &cleared);
    const unsigned char during = read_register(0);
    read_register(1);
    clock_gettime(CLOCK_MONOTONIC, &read);
    printf("ppdev-reads: busy flag and address 0x%02x, data read %ld us after clear\n", during,
           (read.tv_sec - cleared.tv_sec) * 1000000L + (read.tv_nsec - cleared.tv_nsec) / 1000);
    wait_ns(5000000);
    printf("ppdev-reads: busy flag and address 0x%02x after clear\n", read_register(0));
    /* E up on a write, then R/W up while E is high. */
    direction(1);
    control(E_LOW | WRITE | E2_LOW);
    wait_ns(1000);
    control(WRITE | E2_LOW);
    wait_ns(1000);
    control(E2_LOW);
    wait_ns(1000);
    control(E_LOW | E2_LOW);
    wait_ns(1000);
    control(E_LOW | WRITE | E2_LOW);
    ioctl(port, PPRELEASE);
    close(port);
    return 0;
}
