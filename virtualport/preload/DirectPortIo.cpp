// The program's own in and out instructions on the emulated port. ioperm and
// iopl grant the port's registers in this library's bookkeeping alone (the
// kernel refuses the real system calls, see the simulator's seccomp filter);
// the processor then faults on every in and out, as it does for any program
// without I/O permission, and the SIGSEGV handler here decodes the
// instruction, carries it out over the link and steps over it.
//
// The handler runs with every signal held off (a full sa_mask), so that no
// handler of the program interrupts an emulated access: one that drives the
// port itself (an LCD daemon's goodbye screen on SIGINT) then faults in
// turn after the access it would have interrupted, as on a real port its
// in and out would come after the one under way, instead of faulting while
// SIGSEGV is blocked, which the kernel answers by killing the process.

#include "virtualport/preload/DirectPortIo.h"

#include "virtualport/preload/InOutConnection.h"
#include "virtualport/preload/PortInstruction.h"
#include "virtualport/preload/RealFunction.h"
#include "virtualport/preload/Settings.h"
#include "virtualport/preload/SharedState.h"
#include "virtualport/preload/SignalsHeldOff.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/io.h>
#include <sys/syscall.h>
#include <type_traits>
#include <ucontext.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

constexpr std::uint8_t AllRegisters = (1U << PortRegisterCount) - 1;

// The process's state of direct port I/O. A signal handler is handed no
// argument to carry it in, so it lives in the process, as the dispositions do.
struct DirectIo {
    std::atomic<std::uint8_t> grantedByIoperm{0}; // one bit a register
    std::atomic<bool> grantedByIopl{false};
    bool installed = false;
    // What the program asked SIGSEGV to do: faults that are not the port's go there.
    struct sigaction programs {};
    std::atomic<std::uint32_t> reportedPorts[0x10000 / 32]{};
    std::atomic<bool> reportedNoConnection{false};
};

static_assert(std::is_trivially_destructible_v<DirectIo>);

DirectIo& State() {
    // Made before the program runs and never destroyed: the handler may run
    // during the program's exit.
    static DirectIo state;
    return state;
}

// A line on standard error from the signal handler, with the port in hex:
// write(2) and no formatting that could take a lock.
void Say(const char* before, unsigned port, const char* after) {
    char text[256];
    std::size_t length = 0;
    const auto append = [&](const char* part) {
        for (; *part != '\0' && length < sizeof text - 1; ++part) {
            text[length++] = *part;
        }
    };
    append("veldrin-sim: ");
    append(before);
    char hex[8] = "0x0000";
    for (int digit = 0; digit < 4; ++digit) {
        hex[5 - digit] = "0123456789abcdef"[(port >> (4 * digit)) & 0xF];
    }
    append(hex);
    append(after);
    append("\n");
    const int savedErrno = errno;
    static_cast<void>(::syscall(SYS_write, STDERR_FILENO, text, length));
    errno = savedErrno;
}

// Each port's line comes once: a program that goes on after its own handler
// would otherwise repeat it at every access.
bool FirstReport(unsigned port) {
    const std::uint32_t bit = 1U << (port % 32);
    return (State().reportedPorts[port / 32].fetch_or(bit) & bit) == 0;
}

bool IsOurPort(unsigned port) {
    const unsigned base = LinkSettings().base;
    return port >= base && port < base + PortRegisterCount;
}

bool IsGranted(unsigned port) {
    return State().grantedByIopl.load() ||
           (State().grantedByIoperm.load() & (1U << (port - LinkSettings().base))) != 0;
}

std::optional<Reply> SendDirect(Operation operation, unsigned port, std::uint8_t value) {
    Request request;
    request.operation = operation;
    request.reg = static_cast<std::uint8_t>(port - LinkSettings().base);
    request.value = value;
    const auto reply = ExchangeInOut(request);
    // The simulator says why it refused a connection; a program with no
    // descriptor left hears it here, once.
    if (!reply && errno == EMFILE && !State().reportedNoConnection.exchange(true)) {
        Say("the program has no file descriptor left for its in and out on port ", port,
            ": they go nowhere, and its reads find all ones");
    }
    return reply;
}

// Carries out an in or out to the emulated port; false for a fault that
// stays the program's.
bool Emulate(ucontext_t& context) {
    auto& registers = context.uc_mcontext.gregs;
    const auto* code = reinterpret_cast<const std::uint8_t*>(registers[REG_RIP]);
    const auto instruction = DecodePortInstruction(code);
    if (!instruction) {
        return false;
    }
    const unsigned port = instruction->immediate
                              ? *instruction->immediate
                              : static_cast<unsigned>(registers[REG_RDX] & 0xFFFF);
    const bool out = instruction->direction == PortInstruction::Direction::Out;
    if (!IsOurPort(port)) {
        if (FirstReport(port)) {
            Say(out ? "the program wrote I/O port " : "the program read I/O port ", port,
                ", which is not the emulated parallel port's (give --base for another "
                "port): it gets the fault it would get without permission");
        }
        return false;
    }
    if (!IsGranted(port)) {
        if (FirstReport(port)) {
            Say(out ? "the program wrote I/O port " : "the program read I/O port ", port,
                " without asking ioperm or iopl first: it gets the fault it would get "
                "on a real port");
        }
        return false;
    }
    if (instruction->string || instruction->widthBytes != 1) {
        if (FirstReport(port)) {
            Say(instruction->string ? "the program used a string instruction (ins/outs) on port "
                                    : "the program moved a word or a double word through port ",
                port, ": the emulated port takes byte accesses alone (inb, outb)");
        }
        return false;
    }
    // On the shared core where veldrin-sim shares one, else over the link.
    const auto reg = static_cast<std::uint8_t>(port - LinkSettings().base);
    if (out) {
        const auto value = static_cast<std::uint8_t>(registers[REG_RAX] & 0xFF);
        if (!SharedOut(reg, value)) {
            static_cast<void>(SendDirect(Operation::PortWrite, port, value));
        }
    } else {
        std::optional<std::uint8_t> value = SharedIn(reg);
        if (!value) {
            // A port with nothing behind it reads all ones.
            const auto reply = SendDirect(Operation::PortRead, port, 0);
            value = reply ? reply->value : std::uint8_t{0xFF};
        }
        registers[REG_RAX] = (registers[REG_RAX] & ~static_cast<greg_t>(0xFF)) | *value;
    }
    registers[REG_RIP] += instruction->lengthBytes;
    return true;
}

// The program's own handler for a fault that is not the port's, under the
// mask the kernel would have given it: the one at the fault, its sa_mask,
// and SIGSEGV unless it asked SA_NODEFER.
void PassToProgram(int signal, siginfo_t* info, ucontext_t& context) {
    struct sigaction& programs = State().programs;
    const bool handles = (programs.sa_flags & SA_SIGINFO) != 0
                             ? programs.sa_sigaction != nullptr
                             : programs.sa_handler != SIG_DFL && programs.sa_handler != SIG_IGN;
    if (!handles) {
        // The default action: the instruction runs again, faults again and
        // ends the program, with the status and core it would have had.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        RealSigaction()(SIGSEGV, &fallback, nullptr);
        return;
    }
    const struct sigaction handler = programs;
    if ((handler.sa_flags & SA_RESETHAND) != 0) {
        programs = {};
        programs.sa_handler = SIG_DFL;
    }
    sigset_t mask = context.uc_sigmask;
    for (int other = 1; other < NSIG; ++other) {
        if (sigismember(&handler.sa_mask, other)) {
            sigaddset(&mask, other);
        }
    }
    if ((handler.sa_flags & SA_NODEFER) == 0) {
        sigaddset(&mask, SIGSEGV);
    }
    SetThreadMask(SIG_SETMASK, &mask, nullptr);
    if ((handler.sa_flags & SA_SIGINFO) != 0) {
        handler.sa_sigaction(signal, info, &context);
    } else {
        handler.sa_handler(signal);
    }
}

void OnSegmentationFault(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    auto& machine = *static_cast<ucontext_t*>(context);
    // SI_KERNEL: a general-protection fault, which an in or out without
    // permission raises; a bad memory access has another code.
    if (info->si_code != SI_KERNEL || !Emulate(machine)) {
        errno = savedErrno;
        PassToProgram(signal, info, machine);
    }
    errno = savedErrno;
}

// The grants as the next program after an execve finds them.
void KeepGrantsAcrossExec() {
    DirectIo& state = State();
    const unsigned bits = state.grantedByIoperm.load();
    const bool iopl = state.grantedByIopl.load();
    if (bits == 0 && !iopl) {
        ::unsetenv(GrantVariable);
        return;
    }
    char text[8] = {static_cast<char>('0' + bits), ',', iopl ? '3' : '0', '\0'};
    ::setenv(GrantVariable, text, 1);
}

void TakeInheritedGrants() {
    const char* text = std::getenv(GrantVariable);
    if (text == nullptr || text[0] < '0' || text[0] > '7' || text[1] != ',') {
        return;
    }
    State().grantedByIoperm.store(static_cast<std::uint8_t>(text[0] - '0'));
    State().grantedByIopl.store(text[2] == '3');
}

__attribute__((constructor)) void InstallHandler() {
    if (LinkSettings().socketPath.empty()) {
        return;
    }
    DirectIo& state = State();
    struct sigaction action {};
    action.sa_sigaction = OnSegmentationFault;
    sigfillset(&action.sa_mask);
    // The program's own alternate stack, if it makes one, serves its stack
    // overflows that come through here.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    state.installed = RealSigaction()(SIGSEGV, &action, &state.programs) == 0;
    // A SIGSEGV blocked at a fault kills the process: one inherited blocked
    // across execve is let through.
    sigset_t fault;
    sigemptyset(&fault);
    sigaddset(&fault, SIGSEGV);
    SetThreadMask(SIG_UNBLOCK, &fault, nullptr);
    TakeInheritedGrants();
}

// The port's registers among [from, from + count), as ioperm's bits.
std::uint8_t RegistersIn(unsigned long from, unsigned long count) {
    std::uint8_t bits = 0;
    for (unsigned offset = 0; offset < PortRegisterCount; ++offset) {
        const unsigned long port = LinkSettings().base + offset;
        if (port >= from && port - from < count) {
            bits = static_cast<std::uint8_t>(bits | (1U << offset));
        }
    }
    return bits;
}

} // namespace

SigactionFunction* RealSigaction() {
    static auto* real = RealFunction<SigactionFunction>("sigaction");
    return real;
}

struct sigaction* ProgramFaultAction() {
    DirectIo& state = State();
    return state.installed ? &state.programs : nullptr;
}

} // namespace veldrin::virtualport

namespace vp = veldrin::virtualport;

extern "C" {

int ioperm(unsigned long from, unsigned long count, int turnOn) noexcept {
    if (vp::LinkSettings().socketPath.empty()) {
        // Outside veldrin-sim the library grants nothing; the kernel decides.
        static auto* real = vp::RealFunction<int(unsigned long, unsigned long, int)>("ioperm");
        return real(from, count, turnOn);
    }
    // The kernel's bounds: 65536 ports.
    if (from + count <= from || from + count > 0x10000) {
        errno = EINVAL;
        return -1;
    }
    const std::uint8_t registers = vp::RegistersIn(from, count);
    if (turnOn == 0) {
        vp::State().grantedByIoperm.fetch_and(static_cast<std::uint8_t>(~registers));
        vp::KeepGrantsAcrossExec();
        return 0;
    }
    if (registers == 0) {
        vp::Say("ioperm refused for the ports from ", static_cast<unsigned>(from),
                ": they are not the emulated parallel port's (give --base for another port)");
        errno = EPERM;
        return -1;
    }
    vp::State().grantedByIoperm.fetch_or(registers);
    vp::KeepGrantsAcrossExec();
    vp::ConnectInOut();
    return 0;
}

int iopl(int level) noexcept {
    if (vp::LinkSettings().socketPath.empty()) {
        static auto* real = vp::RealFunction<int(int)>("iopl");
        return real(level);
    }
    if (level < 0 || level > 3) {
        errno = EINVAL;
        return -1;
    }
    // Level 3 opens every port to a real program; here only the emulated
    // port's registers answer, the others fault with a line naming them.
    vp::State().grantedByIopl.store(level == 3);
    vp::KeepGrantsAcrossExec();
    if (level == 3) {
        vp::ConnectInOut();
    }
    return 0;
}

} // extern "C"
