#pragma once

#include <cstdint>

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

enum class Operation : std::uint8_t {
    // An in or out instruction on the process's own connection; `reg` is the
    // register's offset from the base address.
    PortWrite,
    PortRead,
    // The ppdev calls, on the descriptor's connection.
    State, // whether this descriptor holds the port, for a process that inherited it
    Claim,
    Release,
    Yield,
    Exclusive,
    WriteData,
    WriteControl,
    FrobControl,
    ReadData,
    ReadControl,
    ReadStatus,
    DataDirection,
    Negotiate,
    SetMode,
    GetMode,
    SetPhase,
    GetPhase,
    GetModes,
    SetFlags,
    GetFlags,
    SetTime,
    GetTime,
    WriteControlOnInterrupt,
    ClearInterrupt,
};

struct Request {
    Operation operation = Operation::PortWrite;
    std::uint8_t reg = 0;       // PortWrite, PortRead
    std::uint8_t value = 0;     // the byte written; FrobControl's value
    std::uint8_t mask = 0;      // FrobControl
    std::int32_t argument = 0;  // an int argument; SetTime's seconds
    std::int64_t argument2 = 0; // SetTime's microseconds
    std::int64_t timeNs = 0;    // CLOCK_MONOTONIC in the program
};

struct Reply {
    std::int32_t error = 0;  // 0, or the errno that the call fails with
    std::int32_t value = 0;  // the byte or int read; GetTime's seconds; State's claim
    std::int64_t value2 = 0; // GetTime's microseconds
};

static_assert(sizeof(Request) == 24 && sizeof(Reply) == 16, "one message each, as sent");

// Requests that the program does not wait on: the writes, which a ppdev
// descriptor only sends once it holds the port, so none of them can fail.
[[nodiscard]] constexpr bool IsAnswered(Operation operation) {
    return operation != Operation::PortWrite && operation != Operation::WriteData &&
           operation != Operation::WriteControl && operation != Operation::FrobControl;
}

} // namespace veldrin::virtualport
