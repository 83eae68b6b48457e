/* Drives a module on the 4bit cable over ppdev (D4-D7 on pins 2-5, RS on
 * pin 6, E on pin 8: the data register alone), as 4-bit programs do, both
 * halves of a byte back to back and then the controller's time, but loses
 * the high half of the text's second byte, as a program with a bug in its
 * nibble loop does; says so when the machine held it back between the two
 * halves of a byte, which blurs them with the wait between bytes.
 * Usage: nibble-slip TEXT */
#include "module-bus.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

enum { RS_DATA = 0x10, E_HIGH = 0x40 };

static int port;

static void lines(unsigned char value) {
    ioctl(port, PPWDATA, &value);
}

static long now_us(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000L + now.tv_nsec / 1000;
}

/* One half on D4-D7, strobed; when E rose and when it fell. */
struct strobe {
    long rise_us, fall_us;
};

static struct strobe nibble(int data_register, unsigned char half, long after_ns) {
    const unsigned char rest = (unsigned char)((half & 0x0F) | (data_register ? RS_DATA : 0));
    struct strobe strobe;
    lines(rest);
    wait_ns(1000);
    strobe.rise_us = now_us();
    lines(rest | E_HIGH);
    wait_ns(1000);
    strobe.fall_us = now_us();
    lines(rest);
    wait_ns(after_ns);
    return strobe;
}

/* The longest from a byte's high half's E fall to its low half's E rise: the
 * low half must come within the controller's 37 us for the test to prove
 * anything, which a machine that holds the program back can prevent. */
static long widest_gap_us;

static void byte(int data_register, unsigned char value, int lose_high_half) {
    if (lose_high_half) {
        nibble(data_register, value & 0x0F, 200000);
        return;
    }
    const struct strobe high = nibble(data_register, value >> 4, 1000);
    const struct strobe low = nibble(data_register, value & 0x0F, 200000);
    if (low.rise_us - high.fall_us > widest_gap_us) {
        widest_gap_us = low.rise_us - high.fall_us;
    }
}

int main(int argc, char** argv) {
    const char* text = argc > 1 ? argv[1] : "ABCDEF";
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror("nibble-slip: /dev/parport0");
        return 1;
    }
    /* The datasheet's initialisation by instruction, then 4 bits, 2 lines. */
    nibble(0, 0x3, 5000000);
    nibble(0, 0x3, 200000);
    nibble(0, 0x3, 200000);
    nibble(0, 0x2, 200000);
    byte(0, 0x28, 0);
    byte(0, 0x0C, 0);
    byte(0, 0x01, 0);
    wait_ns(2000000);
    byte(0, 0x06, 0);
    for (size_t i = 0; i < strlen(text); ++i) {
        byte(1, (unsigned char)text[i], i == 1);
    }
    if (widest_gap_us > 30) {
        printf("nibble-slip: held back, %ld us between a byte's halves\n", widest_gap_us);
    }
    ioctl(port, PPRELEASE);
    close(port);
    return 0;
}
