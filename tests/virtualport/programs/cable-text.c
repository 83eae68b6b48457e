/* Writes a text to a 16x2 module over ppdev on a cable given by its
 * connector pins, as another LCD program drives its own cable. Usage:
 *   cable-text DEVICE E=PIN RS=PIN RW=PIN|gnd D=FIRST-LAST TEXT
 * D=a-b names eight pins for D0-D7 or four for D4-D7 (a 4-bit bus). Pins
 * 2-9 are the data register's bits 0-7; pins 1, 14, 16 and 17 are control
 * bits 0-3, of which the port inverts 1, 14 and 17. */
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static int port;
static int pin_e, pin_rs, pin_rw, data_pins[8], data_count;
static unsigned char data_register = 0x00, control_register = 0x0C; /* as the claim left it */

static void wait_us(long us) {
    struct timespec pause = {us / 1000000, (us % 1000000) * 1000};
    nanosleep(&pause, NULL);
}

/* Puts `high` on a connector pin in the register copies. */
static void drive(int pin, int high) {
    static const struct {
        int pin, bit, inverted;
    } control_pins[] = {{1, 0, 1}, {14, 1, 1}, {16, 2, 0}, {17, 3, 1}};
    if (pin >= 2 && pin <= 9) {
        const unsigned char bit = (unsigned char)(1u << (pin - 2));
        data_register = high ? (data_register | bit) : (data_register & ~bit);
        return;
    }
    for (size_t i = 0; i < sizeof control_pins / sizeof control_pins[0]; ++i) {
        if (control_pins[i].pin == pin) {
            const unsigned char bit = (unsigned char)(1u << control_pins[i].bit);
            const int set = control_pins[i].inverted ? !high : high;
            control_register = set ? (control_register | bit) : (control_register & ~bit);
        }
    }
}

static void write_registers(void) {
    if (ioctl(port, PPWDATA, &data_register) != 0 ||
        ioctl(port, PPWCONTROL, &control_register) != 0) {
        perror("cable-text: register write");
        exit(1);
    }
}

/* The lines set up with E low, then E high and low: the module takes the
 * data lines as E falls. */
static void strobe(int rs, unsigned value) {
    drive(pin_e, 0);
    drive(pin_rs, rs);
    if (pin_rw > 0) {
        drive(pin_rw, 0);
    }
    for (int i = 0; i < data_count; ++i) {
        drive(data_pins[i], (value >> i) & 1u);
    }
    write_registers();
    wait_us(1);
    drive(pin_e, 1);
    write_registers();
    wait_us(1);
    drive(pin_e, 0);
    write_registers();
}

static void send(int rs, unsigned char byte, long run_us) {
    if (data_count == 4) {
        strobe(rs, byte >> 4);
        strobe(rs, byte & 0x0Fu);
    } else {
        strobe(rs, byte);
    }
    wait_us(run_us);
}

static int pin_of(const char* argument, const char* name) {
    const size_t length = strlen(name);
    if (strncmp(argument, name, length) != 0 || argument[length] != '=') {
        fprintf(stderr, "cable-text: expected %s=PIN, got %s\n", name, argument);
        exit(2);
    }
    return strcmp(argument + length + 1, "gnd") == 0 ? 0 : atoi(argument + length + 1);
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: cable-text DEVICE E=PIN RS=PIN RW=PIN|gnd D=FIRST-LAST TEXT\n");
        return 2;
    }
    pin_e = pin_of(argv[2], "E");
    pin_rs = pin_of(argv[3], "RS");
    pin_rw = pin_of(argv[4], "RW");
    int first = 0, last = 0;
    if (sscanf(argv[5], "D=%d-%d", &first, &last) != 2) {
        fprintf(stderr, "cable-text: expected D=FIRST-LAST, got %s\n", argv[5]);
        return 2;
    }
    data_count = abs(last - first) + 1;
    for (int i = 0; i < data_count; ++i) {
        data_pins[i] = first + (last > first ? i : -i);
    }
    port = open(argv[1], O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror(argv[1]);
        return 1;
    }
    wait_us(40000);
    if (data_count == 4) {
        /* Into 4-bit mode from any state: 8-bit function set three times,
         * then the 4-bit one, each as a single nibble. */
        strobe(0, 0x3);
        wait_us(4100);
        strobe(0, 0x3);
        wait_us(100);
        strobe(0, 0x3);
        wait_us(100);
        strobe(0, 0x2);
        wait_us(100);
        send(0, 0x28, 100);
    } else {
        send(0, 0x38, 100);
    }
    send(0, 0x0C, 100);
    send(0, 0x01, 2000);
    send(0, 0x06, 100);
    for (const char* c = argv[6]; *c != '\0'; ++c) {
        send(1, (unsigned char)*c, 100);
    }
    ioctl(port, PPRELEASE);
    close(port);
    return 0;
}
