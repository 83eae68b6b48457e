// Run by veldrin-bench on the virtual port: under veldrin-sim, and under the
// bench's in-process stand-in (libveldrin-bench-port.so), the same calls
// timed the same way, one figure a line, "veldrin-link-cost NAME VALUE".
//
//   veldrin-link-cost calls: each call's cost in ns, the median of batches:
//     a bare getppid, then PPWDATA, PPWCONTROL, PPRSTATUS, PPRDATA, outb and
//     inb; then for PPWDATA, PPRSTATUS, outb and inb the calls a second made
//     by 1, 2, 4 and 8 threads, and by as many processes, together.
//   veldrin-link-cost simulator-cpu: under veldrin-sim alone, the bursts by
//     which veldrin-bench times the CPU the simulator spends on each port
//     write (its process's clock, read at each "veldrin-link-cost mark NAME"
//     line, less its idle rate): ppdev writes of the data register, which
//     change nothing on the glass, and characters strobed at the datasheet's
//     pace, each of which does (run it on a 40x2 module, whose glass shows
//     every position).
//
// Veldrin's cable: E on pin 1 (control bit 0, inverted), RS on pin 14.
// Control values with bit 0 set keep E low, so the register calls break no
// timing rule and show nothing.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <linux/ppdev.h>
#include <string>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned short Base = 0x378;
constexpr unsigned char InstructionRest = 0x0F; // E low, RS low
constexpr unsigned char DataRest = 0x0D;        // E low, RS high
constexpr unsigned char DataPulse = 0x0C;       // E high, RS high
constexpr int Batches = 15;
constexpr auto BatchTime = std::chrono::milliseconds(2);
constexpr auto RateTime = std::chrono::milliseconds(150);

using Clock = std::chrono::steady_clock;
using Call = std::function<void(unsigned)>;

void Print(const std::string& name, double value) {
    std::printf("veldrin-link-cost %s %.1f\n", name.c_str(), value);
    std::fflush(stdout);
}

// The median cost of one call, over batches each about BatchTime long.
double MedianNs(const Call& call) {
    int perBatch = 16;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < perBatch; ++i) {
            call(static_cast<unsigned>(i));
        }
        if (Clock::now() - start >= BatchTime || perBatch >= (1 << 20)) {
            break;
        }
        perBatch *= 2;
    }
    std::vector<double> perCall;
    for (int batch = 0; batch < Batches; ++batch) {
        const auto start = Clock::now();
        for (int i = 0; i < perBatch; ++i) {
            call(static_cast<unsigned>(i));
        }
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        perCall.push_back(took.count() / perBatch);
    }
    std::nth_element(perCall.begin(), perCall.begin() + Batches / 2, perCall.end());
    return perCall[Batches / 2];
}

// Calls made in RateTime, and the time they took, by one worker.
struct Count {
    double calls = 0;
    double seconds = 0;
};

Count CountCalls(const Call& call) {
    Count count;
    const auto start = Clock::now();
    auto now = start;
    unsigned i = 0;
    do {
        for (int step = 0; step < 32; ++step) {
            call(i++);
        }
        now = Clock::now();
    } while (now - start < RateTime);
    count.calls = i;
    count.seconds = std::chrono::duration<double>(now - start).count();
    return count;
}

// The calls a second of `workers` threads together, started at once.
double ThreadsRate(const Call& call, int workers) {
    std::atomic<bool> go{false};
    std::vector<Count> counts(static_cast<std::size_t>(workers));
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            while (!go.load()) {
            }
            counts[static_cast<std::size_t>(w)] = CountCalls(call);
        });
    }
    go.store(true);
    double rate = 0;
    for (int w = 0; w < workers; ++w) {
        threads[static_cast<std::size_t>(w)].join();
        rate +=
            counts[static_cast<std::size_t>(w)].calls / counts[static_cast<std::size_t>(w)].seconds;
    }
    return rate;
}

// The same with `workers` forked processes, which share the descriptor and
// the I/O grants as a fork does; each hands its count back through a pipe.
double ProcessesRate(const Call& call, int workers) {
    int start[2];
    int results[2];
    if (::pipe(start) != 0 || ::pipe(results) != 0) {
        return 0;
    }
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char ignored;
            static_cast<void>(::read(start[0], &ignored, 1)); // the parent's close starts all
            const Count count = CountCalls(call);
            const double rate = count.calls / count.seconds;
            static_cast<void>(::write(results[1], &rate, sizeof rate));
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    ::close(results[1]);
    double total = 0;
    double rate = 0;
    while (::read(results[0], &rate, sizeof rate) == static_cast<ssize_t>(sizeof rate)) {
        total += rate;
    }
    ::close(results[0]);
    for (const pid_t child : children) {
        ::waitpid(child, nullptr, 0);
    }
    return total;
}

void WaitNs(long ns) {
    const auto end = Clock::now() + std::chrono::nanoseconds(ns);
    while (Clock::now() < end) {
    }
}

struct Port {
    int fd = -1;

    void Write(unsigned long code, unsigned char value) const { ::ioctl(fd, code, &value); }
    unsigned char Read(unsigned long code) const {
        unsigned char value = 0;
        ::ioctl(fd, code, &value);
        return value;
    }
};

int Calls(const Port& port) {
    Print("getppid-ns", MedianNs([](unsigned) { static_cast<void>(::getppid()); }));
    const Call writeData = [&](unsigned i) { port.Write(PPWDATA, static_cast<unsigned char>(i)); };
    const Call readStatus = [&](unsigned) { static_cast<void>(port.Read(PPRSTATUS)); };
    const Call out = [](unsigned i) { outb(static_cast<unsigned char>(i), Base); };
    const Call in = [](unsigned) { static_cast<void>(inb(Base + 1)); };
    Print("PPWDATA-ns", MedianNs(writeData));
    Print("PPWCONTROL-ns", MedianNs([&](unsigned i) {
              port.Write(PPWCONTROL, (i & 1) != 0 ? DataRest : InstructionRest);
          }));
    Print("PPRSTATUS-ns", MedianNs(readStatus));
    Print("PPRDATA-ns", MedianNs([&](unsigned) { static_cast<void>(port.Read(PPRDATA)); }));
    Print("outb-ns", MedianNs(out));
    Print("inb-ns", MedianNs(in));
    const std::pair<const char*, const Call*> rated[] = {
        {"PPWDATA", &writeData}, {"PPRSTATUS", &readStatus}, {"outb", &out}, {"inb", &in}};
    for (const auto& [name, call] : rated) {
        for (const int workers : {1, 2, 4, 8}) {
            Print(std::string(name) + "-threads-" + std::to_string(workers) + "-per-second",
                  ThreadsRate(*call, workers));
        }
        for (const int workers : {2, 4, 8}) {
            Print(std::string(name) + "-processes-" + std::to_string(workers) + "-per-second",
                  ProcessesRate(*call, workers));
        }
    }
    return 0;
}

// A point in the run at which veldrin-bench reads veldrin-sim's CPU time
// (the program, in namespaces of its own, cannot see the simulator's
// process); the pause lets it read before the next step.
void Mark(const char* name) {
    std::printf("veldrin-link-cost mark %s\n", name);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A burst of `writes` between two marks; the final status read waits for
// every write before it, and the settling time lets the window's last frame
// and the echo come.
void TimedBurst(const char* name, const Port& port, const std::function<long()>& burst) {
    constexpr auto Settle = std::chrono::milliseconds(300);
    Mark((std::string(name) + "-start").c_str());
    const long writes = burst();
    static_cast<void>(port.Read(PPRSTATUS));
    std::this_thread::sleep_for(Settle);
    Mark((std::string(name) + "-end").c_str());
    Print(std::string(name) + "-writes", static_cast<double>(writes));
}

void SendByte(const Port& port, bool data, unsigned char byte, long runNs) {
    port.Write(PPWCONTROL, data ? DataRest : InstructionRest);
    port.Write(PPWDATA, byte);
    WaitNs(100); // tAS and tDSW, with room
    port.Write(PPWCONTROL, data ? DataPulse : static_cast<unsigned char>(InstructionRest - 1));
    WaitNs(500); // PWEH
    port.Write(PPWCONTROL, data ? DataRest : InstructionRest);
    WaitNs(runNs);
}

int SimulatorCpu(const Port& port) {
    constexpr auto Burst = std::chrono::milliseconds(500);
    constexpr long CharacterNs = 40'000; // 37 us at 270 kHz, with room
    // Function set (8-bit, two lines), display on, clear, entry increment.
    for (const unsigned char instruction : {0x38, 0x38, 0x0C, 0x01, 0x06}) {
        SendByte(port, false, instruction, 2'000'000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Mark("idle-start");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Mark("idle-end");
    TimedBurst("data", port, [&] {
        long writes = 0;
        const auto end = Clock::now() + Burst;
        while (Clock::now() < end) {
            for (int i = 0; i < 64; ++i, ++writes) {
                port.Write(PPWDATA, static_cast<unsigned char>(writes));
            }
        }
        return writes;
    });
    TimedBurst("glass", port, [&] {
        long characters = 0;
        const auto end = Clock::now() + Burst;
        while (Clock::now() < end) {
            SendByte(port, true, static_cast<unsigned char>('A' + characters % 26), CharacterNs);
            ++characters;
        }
        return characters * 4; // four register writes a character
    });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    Port port;
    port.fd = ::open("/dev/parport0", O_RDWR);
    if (port.fd < 0 || ::ioctl(port.fd, PPCLAIM) != 0 || ::ioperm(Base, 3, 1) != 0) {
        std::perror("veldrin-link-cost: the virtual port");
        return 1;
    }
    // E low again after the claim's control value.
    port.Write(PPWCONTROL, InstructionRest);
    if (mode == "calls") {
        return Calls(port);
    }
    if (mode == "simulator-cpu") {
        return SimulatorCpu(port);
    }
    std::fprintf(stderr, "usage: veldrin-link-cost calls|simulator-cpu\n");
    return 2;
}
