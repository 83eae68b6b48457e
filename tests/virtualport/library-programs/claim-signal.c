/* A claim that waits for the port, which another descriptor of the program
 * holds, until a signal comes: the kernel's PPCLAIM then fails with EINTR,
 * whether or not the handler asked SA_RESTART. After the holder's release
 * the claim succeeds. Usage: claim-signal restart|no-restart|wait: with
 * wait, no signal is set up and the claim waits until the program is ended. */
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

static volatile sig_atomic_t handled;

static void on_alarm(int signal) {
    (void)signal;
    handled = 1;
}

int main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "restart";
    const int holder = open("/dev/parport0", O_RDWR);
    const int waiter = open("/dev/parport0", O_RDWR);
    if (holder < 0 || waiter < 0 || ioctl(holder, PPCLAIM) != 0) {
        perror("claim-signal: /dev/parport0");
        return 1;
    }
    if (strcmp(how, "wait") == 0) {
        puts("claim-signal: waiting");
        fflush(stdout);
        ioctl(waiter, PPCLAIM);
        return 1;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = strcmp(how, "restart") == 0 ? SA_RESTART : 0;
    sigaction(SIGALRM, &action, NULL);
    const struct itimerval soon = {{0, 0}, {0, 50000}};
    setitimer(ITIMER_REAL, &soon, NULL);
    const int claimed = ioctl(waiter, PPCLAIM);
    const int error = errno;
    if (claimed != -1 || error != EINTR || !handled) {
        fprintf(stderr, "claim-signal: FAIL: the claim gave %d (%s), handler %s\n", claimed,
                strerror(error), handled ? "ran" : "did not run");
        return 1;
    }
    if (ioctl(holder, PPRELEASE) != 0 || ioctl(waiter, PPCLAIM) != 0) {
        perror("claim-signal: FAIL: the claim after the release");
        return 1;
    }
    puts("claim-signal: EINTR, then the port after the release");
    return 0;
}
