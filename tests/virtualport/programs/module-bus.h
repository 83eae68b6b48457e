/* The module's 8-bit bus on the port's registers as Veldrin wires it: D0-D7
 * on the data register, E on pin 1 (control bit 0, inverted), RS on pin 14
 * (control bit 1, inverted), pin 16 high. The test programs hand in how a
 * register is written; the waits are the datasheet's, with room to spare. */
#ifndef MODULE_BUS_H
#define MODULE_BUS_H

#include <time.h>

enum {
    CONTROL_INSTRUCTION_REST = 0x0F,
    CONTROL_INSTRUCTION_PULSE = 0x0E,
    CONTROL_DATA_REST = 0x0D,
    CONTROL_DATA_PULSE = 0x0C
};

typedef void (*write_register)(int control, unsigned char value);

static inline void wait_ns(long ns) {
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < ns);
}

/* One byte: data set up, E high for 1 us, E low, then the instruction's run time. */
static inline void send_byte(write_register write, int data_register, unsigned char byte,
                             long run_ns) {
    int rest = data_register ? CONTROL_DATA_REST : CONTROL_INSTRUCTION_REST;
    int pulse = data_register ? CONTROL_DATA_PULSE : CONTROL_INSTRUCTION_PULSE;
    write(1, (unsigned char)rest);
    write(0, byte);
    wait_ns(1000);
    write(1, (unsigned char)pulse);
    wait_ns(1000);
    write(1, (unsigned char)rest);
    wait_ns(run_ns);
}

/* Function set 8-bit, two lines; display on; clear; entry increment. */
static inline void initialise(write_register write) {
    send_byte(write, 0, 0x38, 50000);
    send_byte(write, 0, 0x38, 50000);
    send_byte(write, 0, 0x0C, 50000);
    send_byte(write, 0, 0x01, 2000000);
    send_byte(write, 0, 0x06, 50000);
}

static inline void show(write_register write, const char* text) {
    for (; *text != '\0'; ++text) {
        send_byte(write, 1, (unsigned char)*text, 50000);
    }
}

#endif
