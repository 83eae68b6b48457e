/* Makes ppdev calls from a SIGALRM handler that comes in the middle of the
 * main loop's own ppdev calls (a register write sent unanswered and a status
 * read that waits for its answer). Prints how many register writes it made;
 * the run's summary must count as many, after the claim's own. */
#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

enum { HANDLER_RUNS = 20 };

static int port;
static volatile sig_atomic_t handler_runs;
static volatile sig_atomic_t failed;

static void call_in_handler(int signal) {
    (void)signal;
    unsigned char status = 0;
    unsigned char data = 0x48;
    if (ioctl(port, PPWDATA, &data) != 0 || ioctl(port, PPRSTATUS, &status) != 0) {
        failed = 1;
    }
    handler_runs = handler_runs + 1;
}

int main(void) {
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror("handler-ppdev: /dev/parport0");
        return 1;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = call_in_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, NULL);
    const struct itimerval every_ms = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_ms, NULL);
    long writes = 0;
    while (handler_runs < HANDLER_RUNS) {
        unsigned char data = (unsigned char)writes;
        unsigned char status = 0;
        if (ioctl(port, PPWDATA, &data) != 0 || ioctl(port, PPRSTATUS, &status) != 0) {
            perror("handler-ppdev: FAIL: a call in the main loop");
            return 1;
        }
        ++writes;
    }
    const struct itimerval off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &off, NULL);
    if (failed) {
        fprintf(stderr, "handler-ppdev: FAIL: a call in the handler\n");
        return 1;
    }
    printf("handler-ppdev: %ld port writes\n", writes + handler_runs);
    return 0;
}
