/* A program that puts part of itself into the background, as a daemon does
 * without its foreground option: it shows FIRST on the module over ppdev
 * and then, for a SECOND that is not empty, forks twice (the second child
 * in a session of its own) and ends; the daemon, which keeps the claimed
 * descriptor, waits for both processes above it to have gone and appends
 * SECOND. Usage: background FIRST SECOND */
#include "module-bus.h"
#include "ppdev-port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    if (!claim_port("background")) {
        return 1;
    }
    initialise(write_ppdev);
    show(write_ppdev, argv[1]);
    int starter[2];
    if (argv[2][0] == '\0' || pipe(starter) != 0) {
        return 0;
    }
    if (fork() != 0) {
        return 0; /* the program's own process ends at once */
    }
    setsid();
    if (fork() != 0) {
        return 0;
    }
    close(starter[1]);
    /* The end of the pipe: both processes above have ended. */
    char nothing;
    while (read(starter[0], &nothing, 1) > 0) {
    }
    show(write_ppdev, argv[2]);
    ioctl(port, PPRELEASE);
    return 0;
}
