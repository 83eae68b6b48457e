/* Once the module is set up, two threads in each of four processes write the
 * data register together over ppdev on one descriptor, E held low, so that
 * the module takes none of their bytes; then the program writes a text.
 * veldrin-sim counts each of their writes once, and the module shows the
 * text as after a single writer's. Usage: together */
#include "module-bus.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

enum { PROCESSES = 4, THREADS = 2, WRITES_EACH = 5000 };

static int port;
static int failures;

static void write_ppdev(int control, unsigned char value) {
    if (ioctl(port, control ? PPWCONTROL : PPWDATA, &value) != 0) {
        ++failures;
    }
}

static void* write_data(void* first) {
    unsigned char value = (unsigned char)(size_t)first;
    for (int i = 0; i < WRITES_EACH; ++i, ++value) {
        if (ioctl(port, PPWDATA, &value) != 0) {
            return (void*)1;
        }
    }
    return NULL;
}

/* This process's threads' writes; 0 when every one was taken. */
static int write_together(int process) {
    pthread_t threads[THREADS];
    for (int t = 0; t < THREADS; ++t) {
        pthread_create(&threads[t], NULL, write_data, (void*)(size_t)(process * THREADS + t));
    }
    int failed = 0;
    for (int t = 0; t < THREADS; ++t) {
        void* result = NULL;
        pthread_join(threads[t], &result);
        failed |= result != NULL;
    }
    return failed;
}

int main(void) {
    port = open("/dev/parport0", O_RDWR);
    if (port < 0 || ioctl(port, PPCLAIM) != 0) {
        perror("together: /dev/parport0");
        return 1;
    }
    /* The claim leaves E high, and its fall latches a byte: the run time
     * of one instruction before the first. */
    write_ppdev(1, CONTROL_INSTRUCTION_REST);
    wait_ns(50000);
    initialise(write_ppdev);
    pid_t children[PROCESSES - 1];
    for (int p = 1; p < PROCESSES; ++p) {
        children[p - 1] = fork();
        if (children[p - 1] == 0) {
            _exit(write_together(p));
        }
    }
    int failed = write_together(0);
    for (int p = 1; p < PROCESSES; ++p) {
        int status = 0;
        waitpid(children[p - 1], &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    show(write_ppdev, "together");
    if (failed || failures != 0) {
        fprintf(stderr, "together: a write failed\n");
        return 1;
    }
    return 0;
}
