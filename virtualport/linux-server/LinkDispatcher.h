#pragma once

#include "virtualport/ppdev/PpdevPort.h"

#include "virtualport/wire/LinkProtocol.h"
#include "virtualport/wire/SharedPort.h"

#include "module/TimedPort.h"

#include <cstdint>
#include <vector>

namespace veldrin::virtualport {

// One connection of a program to the link: a ppdev descriptor, or the
// connection over which a process's in and out instructions come.
using ConnectionId = std::uint64_t;

struct IncomingRequest {
    ConnectionId connection = 0;
    virtualport::Request request;
};

struct OutgoingReply {
    ConnectionId connection = 0;
    virtualport::Reply reply;
};

// Carries out the program's requests on the emulated port: in and out
// directly on its registers, the ppdev calls through the kernel's ppdev
// rules. Requests come in batches, all those waiting on every connection at
// one moment; a batch is carried out in order of the times the program made
// the calls (the order of one connection kept for equal times), each at its
// time on the module's clock, but never before a request already carried
// out: the port's time never runs backwards.
class LinkDispatcher {
public:
    // `powerOnNs`: the CLOCK_MONOTONIC time at which the module was powered.
    LinkDispatcher(module::TimedPort& port, std::int64_t powerOnNs);

    // The replies, in the order the requests were carried out; a claim that
    // waits for the port has none until another descriptor lets it go.
    [[nodiscard]] std::vector<OutgoingReply> Carry(std::vector<IncomingRequest> batch);
    // The connection's end: a ppdev descriptor's last close lets the port go.
    [[nodiscard]] std::vector<OutgoingReply> Closed(ConnectionId connection);
    // An access that a process of the program carried out itself on the
    // shared core (SharedPort.h), `reg` one of the port's three: at its
    // time, never before the last one.
    void CarryShared(const SharedAccess& access);

    // The ppdev rules, whose holder and control copy the shared memory mirrors.
    [[nodiscard]] PpdevPort& Ppdev() { return ppdev_; }

    // How many writes reached the port's registers.
    [[nodiscard]] std::int64_t Writes() const { return writes_.count; }
    [[nodiscard]] std::int64_t DroppedWrites() const { return ppdev_.DroppedWrites(); }
    // How many read() and write() calls asked for a printer transfer.
    [[nodiscard]] std::int64_t PrinterTransfers() const { return ppdev_.PrinterTransfers(); }
    // The module time of the last request carried out.
    [[nodiscard]] std::int64_t LastTimeNs() const { return lastNs_; }

private:
    // Counts the writes on their way to the port.
    struct CountingPort final : module::TimedPort {
        explicit CountingPort(module::TimedPort& inner) : port(inner) {}
        void Write(module::PortRegister reg, std::uint8_t value, std::int64_t timeNs) override {
            ++count;
            port.Write(reg, value, timeNs);
        }
        std::uint8_t Read(module::PortRegister reg, std::int64_t timeNs) override {
            return port.Read(reg, timeNs);
        }
        void WriteAtClaim(std::uint8_t control, std::int64_t timeNs) override {
            ++count;
            port.WriteAtClaim(control, timeNs);
        }
        module::TimedPort& port;
        std::int64_t count = 0;
    };

    CountingPort writes_;
    PpdevPort ppdev_;
    std::int64_t powerOnNs_;
    std::int64_t lastNs_ = 0;
};

} // namespace veldrin::virtualport
