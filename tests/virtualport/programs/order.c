/* Two threads and a forked child write the module in turn with outb, each
 * its own part of the text: the module shows the parts in the order they
 * were written. Usage: order */
#include "module-bus.h"

#include <pthread.h>
#include <stdio.h>
#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

static void write_outb(int control, unsigned char value) {
    outb(value, control ? 0x37A : 0x378);
}

static void* second_thread(void* text) {
    show(write_outb, text);
    return NULL;
}

int main(void) {
    if (ioperm(0x378, 3, 1) != 0) {
        perror("order: ioperm");
        return 1;
    }
    initialise(write_outb);
    show(write_outb, "ab");
    pthread_t thread;
    pthread_create(&thread, NULL, second_thread, "cd");
    pthread_join(thread, NULL);
    fflush(NULL);
    const pid_t child = fork();
    if (child == 0) {
        /* The child has the parent's port permission, as after a real ioperm. */
        show(write_outb, "ef");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    show(write_outb, "g");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
