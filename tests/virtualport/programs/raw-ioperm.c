#define _GNU_SOURCE
/* Asks the kernel itself for the port, past the C library: the system call
 * must be refused, whoever runs it. Prints the errno's name. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(void) {
    const long ioperm = syscall(SYS_ioperm, 0x378, 3, 1);
    const int ioperm_error = errno;
    const long iopl = syscall(SYS_iopl, 3);
    const int iopl_error = errno;
    printf("ioperm %ld %s, iopl %ld %s\n", ioperm,
           ioperm == 0 ? "-" : strerrorname_np(ioperm_error), iopl,
           iopl == 0 ? "-" : strerrorname_np(iopl_error));
    return 0;
}
