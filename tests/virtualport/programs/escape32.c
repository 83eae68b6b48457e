/* The escape's open(2) as a 32-bit program, without a C library: it opens
 * the path it is given and, if that is a ppdev device, puts 'X' on the port
 * as escape.c does. It prints "escape32: reached the real port" or
 * "escape32: reached no port (ERRNO)", the errno as a number, from the
 * first call that failed. i386 system calls through int 0x80. */
enum { Exit = 1, Write = 4, Open = 5, Ioctl = 54, ReadWrite = 2 };
/* linux/ppdev.h's codes: PPCLAIM, PPWDATA and PPWCONTROL (one byte each). */
enum { PpClaim = 0x708B, PpWriteData = 0x40017086, PpWriteControl = 0x40017084 };

static int call3(int number, int a, int b, int c) {
    int result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

static void say(const char* text) {
    int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    call3(Write, 1, (int)text, length);
}

static void say_error(int error) {
    char digits[16];
    int i = 15;
    digits[i] = '\0';
    do {
        digits[--i] = (char)('0' + error % 10);
        error /= 10;
    } while (error > 0);
    say("escape32: reached no port (");
    say(digits + i);
    say(")\n");
}

void start32(const char* path) {
    unsigned char data = 'X', low = 0x0C, high = 0x0D;
    const int fd = call3(Open, (int)path, ReadWrite, 0);
    int result = fd;
    if (fd >= 0) {
        result = call3(Ioctl, fd, PpClaim, 0);
    }
    if (result >= 0) {
        result = call3(Ioctl, fd, PpWriteData, (int)&data);
    }
    if (result >= 0) {
        result = call3(Ioctl, fd, PpWriteControl, (int)&low);
    }
    if (result >= 0) {
        result = call3(Ioctl, fd, PpWriteControl, (int)&high);
    }
    if (result >= 0) {
        result = call3(Ioctl, fd, PpWriteControl, (int)&low);
    }
    if (result >= 0) {
        say("escape32: reached the real port\n");
    } else {
        say_error(-result);
    }
    call3(Exit, 0, 0, 0);
}

/* argv[1] is two words above the stack pointer at the entry: argc, argv[0]. */
__asm__(".globl _start\n_start:\n\tpushl 8(%esp)\n\tcall start32\n");
