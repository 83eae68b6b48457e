// libveldrin-bench-port.so: a stand-in for the virtual port that answers a
// program's port calls in its own process, with no simulator behind it, so
// that the bench and the LCD daemon's test set the virtual port's figures
// beside those of a port that costs nothing but the calls themselves.
// Preloaded (LD_PRELOAD) into the same program veldrin-sim runs, it opens
// the ppdev device as a descriptor of its own and answers every ppdev ioctl
// on it from three bytes; it grants ioperm and iopl, and its SIGSEGV handler
// carries out each trapped in and out on the same bytes, as the virtual
// port's handler does, minus the module. No module answers: the status
// register reads 0x7F (nothing driven), the data register what was written.
//
// With VELDRIN_STAND_IN_OUTS set to a file name, every out goes there with
// its time (CLOCK_MONOTONIC, ns), one a line as "NS PORT VALUE" in decimal,
// each figure padded with zeros to a fixed width, for a test that decodes
// the strobes. The file is mapped into memory, so a line costs no system
// call, and whatever the program's end (many daemons end with _exit) the
// lines are there; NUL bytes follow the last one.

#include "virtualport/preload/PortInstruction.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr const char* Device = "/dev/parport0";
constexpr unsigned Base = 0x378;
constexpr unsigned RegisterCount = 3;
constexpr std::uint8_t StatusNothingDriven = 0x7F;
constexpr int MostDescriptors = 4096;
// Enough outs for a minute of the LCD daemon's busiest screens.
constexpr std::size_t MostKeptOuts = 1U << 20;
// "NNNNNNNNNNNNNNNNNNN PPPPP VVV\n"
constexpr std::size_t TimeDigits = 19;
constexpr std::size_t PortDigits = 5;
constexpr std::size_t ValueDigits = 3;
constexpr std::size_t LineBytes = TimeDigits + PortDigits + ValueDigits + 3;

// The process's port: plain bytes, as a port's registers are, and the
// descriptors that are the device's, by number.
struct StandInPort {
    std::atomic<std::uint8_t> data{0};
    std::atomic<std::uint8_t> control{0x0C};
    std::atomic<bool> ours[MostDescriptors]{};
    char* kept = nullptr;
    std::atomic<std::size_t> keptCount{0};
};

StandInPort& Port() {
    static auto* port = new StandInPort; // never destroyed: the handler may run during exit
    return *port;
}

template <typename Function> Function* Real(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool Ours(int fd) {
    return fd >= 0 && fd < MostDescriptors && Port().ours[fd].load(std::memory_order_relaxed);
}

void Mark(int fd, bool ours) {
    if (fd >= 0 && fd < MostDescriptors) {
        Port().ours[fd].store(ours, std::memory_order_relaxed);
    }
}

int OpenDevice(int flags) {
    static auto* real = Real<int(const char*, int, ...)>("open");
    const int fd = real("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    Mark(fd, true);
    return fd;
}

bool IsDevice(const char* path) {
    return path != nullptr && std::strcmp(path, Device) == 0;
}

// `number` in decimal, `width` digits with leading zeros.
void Digits(char* into, std::size_t width, std::uint64_t number) {
    for (std::size_t i = width; i > 0; --i) {
        into[i - 1] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
}

void Out(unsigned port, std::uint8_t value) {
    StandInPort& state = Port();
    if (port == Base) {
        state.data.store(value, std::memory_order_relaxed);
    } else if (port == Base + 2) {
        state.control.store(value, std::memory_order_relaxed);
    }
    if (state.kept != nullptr) {
        const std::size_t slot = state.keptCount.fetch_add(1, std::memory_order_relaxed);
        if (slot < MostKeptOuts) {
            char* line = state.kept + slot * LineBytes;
            Digits(line, TimeDigits, static_cast<std::uint64_t>(NowNs()));
            line[TimeDigits] = ' ';
            Digits(line + TimeDigits + 1, PortDigits, port);
            line[TimeDigits + PortDigits + 1] = ' ';
            Digits(line + TimeDigits + PortDigits + 2, ValueDigits, value);
            line[LineBytes - 1] = '\n';
        }
    }
}

std::uint8_t In(unsigned port) {
    switch (port - Base) {
    case 0:
        return Port().data.load(std::memory_order_relaxed);
    case 1:
        return StatusNothingDriven;
    case 2:
        return static_cast<std::uint8_t>(0xC0 | Port().control.load(std::memory_order_relaxed));
    default:
        return 0xFF;
    }
}

int Ioctl(unsigned long request, void* argument) {
    auto* byte = static_cast<unsigned char*>(argument);
    switch (request) {
    case PPWDATA:
        Out(Base, *byte);
        return 0;
    case PPWCONTROL:
        Out(Base + 2, *byte);
        return 0;
    case PPRDATA:
        *byte = In(Base);
        return 0;
    case PPRSTATUS:
        *byte = In(Base + 1);
        return 0;
    case PPRCONTROL:
        *byte = static_cast<unsigned char>(In(Base + 2) & 0x0F);
        return 0;
    default:
        return 0; // the claim, the release and the modes: nothing to do
    }
}

void OnFault(int, siginfo_t* info, void* raw) {
    auto& registers = static_cast<ucontext_t*>(raw)->uc_mcontext.gregs;
    const auto* code = reinterpret_cast<const std::uint8_t*>(registers[REG_RIP]);
    const auto instruction = info->si_code == SI_KERNEL
                                 ? veldrin::virtualport::DecodePortInstruction(code)
                                 : std::nullopt;
    if (!instruction || instruction->string || instruction->widthBytes != 1) {
        signal(SIGSEGV, SIG_DFL); // the fault again, as the program's own
        return;
    }
    const unsigned port = instruction->immediate
                              ? *instruction->immediate
                              : static_cast<unsigned>(registers[REG_RDX] & 0xFFFF);
    if (instruction->direction == veldrin::virtualport::PortInstruction::Direction::Out) {
        Out(port, static_cast<std::uint8_t>(registers[REG_RAX] & 0xFF));
    } else {
        registers[REG_RAX] = (registers[REG_RAX] & ~static_cast<greg_t>(0xFF)) | In(port);
    }
    registers[REG_RIP] += instruction->lengthBytes;
}

// The file of the outs, mapped: its pages reach the file as the kernel
// writes them back, also after the program has gone.
char* MapOutsFile(const char* path) {
    static auto* real = Real<int(const char*, int, ...)>("open");
    const int fd = real(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(MostKeptOuts * LineBytes)) != 0) {
        std::fprintf(stderr, "libveldrin-bench-port: cannot write %s: %s\n", path,
                     std::strerror(errno));
        return nullptr;
    }
    void* mapped =
        ::mmap(nullptr, MostKeptOuts * LineBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    static auto* realClose = Real<int(int)>("close");
    realClose(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
}

__attribute__((constructor)) void Install() {
    if (const char* path = std::getenv("VELDRIN_STAND_IN_OUTS")) {
        Port().kept = MapOutsFile(path);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGSEGV, &action, nullptr);
}

int ModeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, int) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static auto* real = Real<int(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = ModeOf(flags, arguments);
    va_end(arguments);
    return IsDevice(path) ? OpenDevice(flags) : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static auto* real = Real<int(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = ModeOf(flags, arguments);
    va_end(arguments);
    return IsDevice(path) ? OpenDevice(flags) : real(path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (Ours(fd) && _IOC_TYPE(request) == PP_IOCTL) {
        return Ioctl(request, argument);
    }
    static auto* real = Real<int(int, unsigned long, ...)>("ioctl");
    return real(fd, request, argument);
}

int close(int fd) {
    Mark(fd, false);
    static auto* real = Real<int(int)>("close");
    return real(fd);
}

int ioperm(unsigned long, unsigned long, int) noexcept {
    return 0;
}

int iopl(int) noexcept {
    return 0;
}

} // extern "C"
