/* Drives the port with outb from signal handlers, as programs do when they
 * show a last screen on SIGINT or refresh on a timer. Usage:
 *   handler-outb interrupt: a SIGALRM handler writes the data register while
 *     the main loop writes it too, so that the handler comes in the middle of
 *     the main loop's accesses (which, emulated, take most of its time);
 *   handler-outb masks: a handler installed with every signal in its mask, a
 *     thread that blocks every signal, and a handler that runs inside a
 *     sigsuspend with all but its signal blocked, each writing the port.
 * Prints how many writes it made in all; the run's summary must count as many. */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/io.h>
#include <sys/time.h>

enum { DATA = 0x378, HANDLER_RUNS = 20 };

static volatile sig_atomic_t handler_runs;
static volatile sig_atomic_t handler_writes;

static void write_in_handler(int signal) {
    (void)signal;
    outb(0x48, DATA);
    (void)inb(DATA + 2);
    handler_writes = handler_writes + 1;
    handler_runs = handler_runs + 1;
}

static int interrupt(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = write_in_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, NULL);
    const struct itimerval every_ms = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_ms, NULL);
    long writes = 0;
    while (handler_runs < HANDLER_RUNS) {
        outb((unsigned char)writes, DATA);
        ++writes;
    }
    const struct itimerval off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &off, NULL);
    return (int)(writes + handler_writes);
}

static void* blocking_thread(void* unused) {
    (void)unused;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, NULL);
    outb(0x54, DATA);
    return NULL;
}

static int masks(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = write_in_handler;
    sigfillset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
    raise(SIGUSR1);

    pthread_t thread;
    pthread_create(&thread, NULL, blocking_thread, NULL);
    pthread_join(thread, NULL);

    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    sigaction(SIGUSR2, &action, NULL);
    raise(SIGUSR2);
    sigset_t all_but_usr2 = all;
    sigdelset(&all_but_usr2, SIGUSR2);
    sigsuspend(&all_but_usr2);
    outb(0x4D, DATA); /* still blocked: the main thread's own write */
    sigprocmask(SIG_SETMASK, &previous, NULL);
    return (int)handler_writes + 2;
}

int main(int argc, char** argv) {
    if (ioperm(DATA, 3, 1) != 0) {
        perror("handler-outb: ioperm");
        return 1;
    }
    const int writes = argc > 1 && strcmp(argv[1], "masks") == 0 ? masks() : interrupt();
    printf("handler-outb: %d port writes\n", writes);
    return 0;
}
