/* Two threads and a forked child write the module in turn with outb, each
 * its own part of the text, and then the program that this one executes, on
 * the permission that ioperm gave before the execve: the module shows the
 * parts in the order they were written. Usage: order */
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

int main(int argc, char** argv) {
    if (argc > 1) {
        /* The program after the execve: the permission lasts, as the kernel's does. */
        show(write_outb, argv[1]);
        return 0;
    }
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 1;
    }
    execl(argv[0], argv[0], "h", (char*)NULL);
    perror("order: execl");
    return 1;
}
