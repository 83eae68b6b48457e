/* A process with a ppdev descriptor that holds the port and with ioperm's
 * access starts another beside it, which drives the port too, each reading
 * back the control register (its unused bits 6 and 7 read set) so that a
 * read's answer that went astray shows. Usage:
 *   fork-clone fork: fork(); the child writes with outb and over the
 *     descriptor it shares, the parent waits for it and writes again;
 *   fork-clone clone: clone(CLONE_VM) without CLONE_THREAD, a process of its
 *     own on the parent's memory; both write with outb at the same time;
 *   fork-clone clone-ppdev: the same, both over the descriptor they share.
 * Prints how many port writes both made after the claim's own. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

enum { DATA = 0x378, CONTROL = 0x37A, ROUNDS = 2000, STACK = 1 << 20 };

static int port;

/* Returns the number of port writes, or -1 when a read came back wrong. */
static int with_outb(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        outb((unsigned char)i, DATA);
        if ((inb(CONTROL) & 0xC0) != 0xC0) {
            return -1;
        }
    }
    return rounds;
}

static int with_ppdev(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        unsigned char data = (unsigned char)i;
        unsigned char control = 0;
        if (ioctl(port, PPWDATA, &data) != 0 || ioctl(port, PPRCONTROL, &control) != 0 ||
            control != 0x0C) {
            return -1;
        }
    }
    return rounds;
}

static int child_outb(void* unused) {
    (void)unused;
    return with_outb(ROUNDS) == ROUNDS ? 0 : 1;
}

static int child_ppdev(void* unused) {
    (void)unused;
    return with_ppdev(ROUNDS) == ROUNDS ? 0 : 1;
}

static int succeeded(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "fork";
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0 || ioperm(DATA, 3, 1) != 0) {
        perror("fork-clone: port");
        return 1;
    }
    int writes = with_outb(1) + with_ppdev(1);
    if (strcmp(how, "fork") == 0) {
        fflush(NULL);
        const pid_t child = fork();
        if (child == 0) {
            _exit(with_outb(10) == 10 && with_ppdev(10) == 10 ? 0 : 1);
        }
        if (child < 0 || !succeeded(child)) {
            fprintf(stderr, "fork-clone: FAIL: the forked child\n");
            return 1;
        }
        writes += 20 + with_outb(10);
    } else {
        char* stack = malloc(STACK);
        const int ppdev = strcmp(how, "clone-ppdev") == 0;
        const pid_t child =
            clone(ppdev ? child_ppdev : child_outb, stack + STACK, CLONE_VM | SIGCHLD, NULL);
        const int own = ppdev ? with_ppdev(ROUNDS) : with_outb(ROUNDS);
        if (child < 0 || own != ROUNDS || !succeeded(child)) {
            fprintf(stderr, "fork-clone: FAIL: the clone child or its parent\n");
            return 1;
        }
        writes += ROUNDS + own;
    }
    printf("fork-clone: %d port writes\n", writes);
    return 0;
}
