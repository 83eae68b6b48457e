// Run by veldrin-bench under veldrin-sim: times one ppdev write (PPWDATA)
// and one out instruction (outb) through the virtual port, each the median
// of batches, and prints them as "ppdev-write-ns VALUE" and "out-ns VALUE".
// Only the data register is written, so the module shows nothing new.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Batches = 21;
constexpr int WritesPerBatch = 2000;

template <typename Write> double MedianNs(Write write) {
    std::vector<double> perWrite;
    for (int batch = 0; batch < Batches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < WritesPerBatch; ++i) {
            write(static_cast<unsigned char>(i));
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        perWrite.push_back(took.count() / WritesPerBatch);
    }
    std::nth_element(perWrite.begin(), perWrite.begin() + Batches / 2, perWrite.end());
    return perWrite[Batches / 2];
}

} // namespace

int main() {
    const int port = ::open("/dev/parport0", O_RDWR);
    if (port < 0 || ::ioctl(port, PPCLAIM) != 0 || ::ioperm(0x378, 3, 1) != 0) {
        std::perror("veldrin-link-cost: the virtual port");
        return 1;
    }
    // E low again after the claim's control value, so the data writes break no rule.
    unsigned char rest = 0x0F;
    ::ioctl(port, PPWCONTROL, &rest);
    const double ppdev = MedianNs([port](unsigned char value) { ::ioctl(port, PPWDATA, &value); });
    const double out = MedianNs([](unsigned char value) { outb(value, 0x378); });
    std::printf("ppdev-write-ns %.1f\nout-ns %.1f\n", ppdev, out);
    return 0;
}
