/* A program that writes over the memory veldrin-sim shares with it, as a
 * stray pointer would: it writes one character through the port, then sets
 * the ring's count far beyond the ring, once veldrin-sim has taken what it
 * wrote, and waits to be ended. veldrin-sim
 * must end the run with a line that says what it found, and not crash.
 * Usage: overwrite-shared-state */
#include "module-bus.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/io.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static void write_outb(int control, unsigned char value) {
    outb(value, control ? 0x37A : 0x378);
}

int main(void) {
    const char* path = getenv("VELDRIN_PORT_STATE");
    if (path == NULL || ioperm(0x378, 3, 1) != 0) {
        fprintf(stderr, "overwrite-shared-state: no shared memory to write over\n");
        return 1;
    }
    initialise(write_outb);
    show(write_outb, "X");
    /* veldrin-sim takes the ring at least sixty times a second. */
    wait_ns(200000000L);
    int fd = open(path, O_RDWR);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        perror("overwrite-shared-state");
        return 1;
    }
    unsigned char* memory =
        mmap(NULL, (size_t)status.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        perror("overwrite-shared-state: mmap");
        return 1;
    }
    /* The count of accesses put in (SharedWrittenOffset in
     * virtualport/wire/SharedPort.h). */
    uint64_t* written = (uint64_t*)(memory + 1280);
    *written += 1000000000ULL;
    pause();
    return 0;
}
