#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The link between a program on the virtual port and veldrin-sim. Both ends
// include this header: the preloaded library, which sends a request for each
// register access and ppdev call of the program, and the simulator, which
// carries them out on the emulated module.
//
// The link is a Unix SOCK_SEQPACKET socket that veldrin-sim listens on, in a
// folder only its user can enter; its path is in the environment variable
// SocketVariable, which the program's children inherit. Each request and each
// reply is one fixed-size message, so a message never arrives cut or merged.
//
// Connections: every ppdev descriptor is a connection of its own, opened by
// open("/dev/parport0"), so that it is shared by dup, fork and exec exactly
// as the kernel's open file is and its end (the last close) is seen by the
// simulator as the kernel's release. The in and out instructions of a process
// go over one more connection of that process, made again in a forked child.
// A simulator that cannot take a connection (it has no file descriptor
// left) answers its first request with ENFILE and closes it.
//
// Order: a connection's requests are carried out in the order sent, and each
// is sent under a lock taken before its time is read, so the threads of a
// process sending on one connection send in time order. The simulator takes
// every request waiting on all connections at once and carries them out in
// order of their times, so writes of several processes interleave as they
// happened; a request that arrives after a later one was already carried out
// is carried out at that later time, never before it.
//
// Time: every request carries the CLOCK_MONOTONIC time at which the program
// made the call, read in the program; the simulator subtracts the time at
// which it powered the module.
namespace veldrin::virtualport {

// The link's socket path, the ppdev device name to stand in for, and the
// port's base I/O address, as veldrin-sim hands them to the program.
inline constexpr const char* SocketVariable = "VELDRIN_PORT_SOCKET";
inline constexpr const char* DeviceVariable = "VELDRIN_PORT_DEVICE";
inline constexpr const char* BaseVariable = "VELDRIN_PORT_BASE";
// The registers that ioperm and iopl granted the process, which the kernel
// keeps across execve: the library keeps them in the environment the next
// program inherits ("BITS,IOPL", e.g. "7,0").
inline constexpr const char* GrantVariable = "VELDRIN_PORT_GRANTED";

inline constexpr const char* DefaultDevice = "/dev/parport0";
inline constexpr std::uint16_t DefaultBase = 0x378;
// Data, status and control: the registers at base, base + 1 and base + 2.
inline constexpr std::uint16_t PortRegisterCount = 3;

// The most bytes a ppdev ioctl's argument holds: PPSETTIME's and PPGETTIME's
// struct timeval of a 64-bit program, two 64-bit numbers.
inline constexpr std::size_t PpdevArgumentBytes = 16;

enum class Operation : std::uint8_t {
    // An in or out instruction on the process's own connection; `reg` is the
    // register's offset from the base address.
    PortWrite,
    PortRead,
    // A ppdev ioctl on the descriptor's connection, relayed as the program
    // made it: its request code and its argument's bytes. The simulator
    // decides everything the call does and answers with its errno and the
    // bytes to put into the argument.
    Ioctl,
    // A ppdev register write (PPWDATA, PPWCONTROL, PPFCONTROL) with its
    // argument, which the program does not wait on: sent only while the
    // descriptor's last answer said it holds the port, when such a write
    // cannot fail. One that finds the port let go (another process sharing
    // the descriptor released it) is dropped and counted.
    HeldWrite,
    // A new ppdev descriptor's first request, answered once the simulator
    // has taken the connection: open() then fails at once when it cannot.
    Open,
    // The program's wait in a claim or a yield (the Ioctl before it on this
    // connection, still unanswered) ended by a signal: the descriptor leaves
    // the port's queue, and the answer is EINTR. When the port had already
    // been given to it, the grant went out first and this answer is 0.
    Withdraw,
    // The program's read() or write() on a ppdev descriptor, with the count
    // it asked for (see TransferCount); none of its data goes over the link.
    // Answered with the errno, or 0 when the call moved no byte.
    Read,
    Write,
    // The number the simulator knows a ppdev descriptor by (its connection,
    // as the shared memory names the descriptor that holds the port, see
    // SharedPort.h): the reply's argument holds it, 8 bytes.
    Identify,
};

struct Request {
    Operation operation = Operation::PortWrite;
    std::uint8_t reg = 0;       // PortWrite, PortRead
    std::uint8_t value = 0;     // PortWrite's byte
    bool argumentGiven = false; // Ioctl, HeldWrite: the program passed a pointer, not null
    std::uint32_t ioctl = 0;    // Ioctl, HeldWrite: the request code, as the kernel takes it
    // Ioctl, HeldWrite: the argument's bytes, for a request code that passes
    // one in (_IOC_WRITE), as many as the code's size says.
    std::array<std::uint8_t, PpdevArgumentBytes> argument{};
    std::int64_t timeNs = 0; // CLOCK_MONOTONIC in the program
};

struct Reply {
    std::int32_t error = 0; // 0, or the errno that the call fails with
    // PortRead's byte; for a grant, the control value the claim puts back,
    // which a process on the shared memory writes itself (SharedPort.h).
    std::uint8_t value = 0;
    bool held = false; // Ioctl: whether the descriptor holds the port after the call
    // Ioctl: the call (a claim, or a yield that got the port back) was given
    // the port, which it did not hold.
    bool granted = false;
    // Ioctl: the bytes the call puts into its argument, for a request code
    // that passes one out (_IOC_READ), as many as the code's size says.
    std::array<std::uint8_t, PpdevArgumentBytes> argument{};
};

static_assert(sizeof(Request) == 32 && sizeof(Reply) == 24, "one message each, as sent");

// Read and Write carry the program's count in the argument's first eight bytes.
inline void SetTransferCount(Request& request, std::uint64_t count) {
    std::memcpy(request.argument.data(), &count, sizeof count);
}

[[nodiscard]] inline std::uint64_t TransferCount(const Request& request) {
    std::uint64_t count = 0;
    std::memcpy(&count, request.argument.data(), sizeof count);
    return count;
}

// Requests that the program does not wait on.
[[nodiscard]] constexpr bool IsAnswered(Operation operation) {
    return operation != Operation::PortWrite && operation != Operation::HeldWrite;
}

} // namespace veldrin::virtualport
