/* Writes a text to the module over ppdev, as programs for these modules do,
 * and checks the ppdev driver's answers on the way. Usage: ppdev-text TEXT
 * [--exec MORE]: with --exec, the program it then executes writes MORE on
 * the descriptor it inherits, which still holds the port. */
#include "module-bus.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

static int port;
static int failures;

/* A failed check is reported and counted, and the run goes on, so one run can show several
   failures; main turns the count into the exit status. */
static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "ppdev-text: FAIL: %s (errno %d %s)\n", what, errno, strerror(errno));
        ++failures;
    }
}

static void write_ppdev(int control, unsigned char value) {
    check(ioctl(port, control ? PPWCONTROL : PPWDATA, &value) == 0, "register write");
}

int main(int argc, char** argv) {
    /* Reached through the execl below: argv[2] is the descriptor's number in decimal. The port is
       neither opened, claimed nor initialised again, since the claim belongs to the open file that
       the descriptor still refers to. */
    if (argc == 4 && strcmp(argv[1], "--inherited") == 0) {
        port = atoi(argv[2]);
        show(write_ppdev, argv[3]);
        check(ioctl(port, PPRELEASE) == 0, "PPRELEASE on the inherited descriptor");
        return failures == 0 ? 0 : 1;
    }
    const char* text = argc > 1 ? argv[1] : "ppdev";
    port = open("/dev/parport0", O_RDWR);
    if (port < 0) {
        perror("ppdev-text: /dev/parport0");
        return 1;
    }
    unsigned char byte = 0;
    /* Cleared so that the EINVAL tested next can only come from this ioctl. The call has to stay
       ahead of PPCLAIM, as it tests the refusal of an unclaimed port. */
    errno = 0;
    check(ioctl(port, PPWDATA, &byte) == -1 && errno == EINVAL, "PPWDATA before PPCLAIM: EINVAL");
    int mode = -1;
    check(ioctl(port, PPGETMODE, &mode) == 0 && mode == IEEE1284_MODE_COMPAT,
          "PPGETMODE: compatibility mode");
    check(ioctl(port, PPCLAIM) == 0, "PPCLAIM");
    errno = 0;
    check(ioctl(port, PPCLAIM) == -1 && errno == EINVAL, "second PPCLAIM: EINVAL");
    check(ioctl(port, PPRCONTROL, &byte) == 0 && byte == 0x0C, "PPRCONTROL after claim: 0x0C");
    /* Asks for 1 us and expects 4000 us back: the driver keeps the timeout in whole jiffies, here
       250 to the second. */
    struct timeval timeout = {0, 1};
    check(ioctl(port, PPSETTIME, &timeout) == 0, "PPSETTIME");
    check(ioctl(port, PPGETTIME, &timeout) == 0 && timeout.tv_sec == 0 && timeout.tv_usec == 4000,
          "PPGETTIME: one jiffy");
    errno = 0;
    check(ioctl(port, _IOR(PP_IOCTL, 0x87, unsigned char), &byte) == -1 && errno == EINVAL,
          "PPRECONTROL (obsolete): EINVAL");
    initialise(write_ppdev);
    show(write_ppdev, text);
    if (argc == 4 && strcmp(argv[2], "--exec") == 0) {
        char number[16];
        snprintf(number, sizeof number, "%d", port);
        /* The port is left claimed and open for the new program. execl searches no PATH, so
           argv[0] must be a usable path, and it returns only on failure. */
        execl(argv[0], argv[0], "--inherited", number, argv[3], (char*)NULL);
        perror("ppdev-text: execl");
        return 1;
    }
    check(ioctl(port, PPRELEASE) == 0, "PPRELEASE");
    check(close(port) == 0, "close");
    return failures == 0 ? 0 : 1;
}
