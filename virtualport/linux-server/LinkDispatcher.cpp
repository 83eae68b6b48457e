/*
 * Routes program requests to the emulated port and gathers the replies, each tagged with its
 * connection. Direct register accesses go straight to the counting port, and the remaining
 * operations except Identify go through the ppdev rules, which write to that same port. Batches,
 * shared accesses and closes all use one running time, lastNs_.
 */
#include "virtualport/linux-server/LinkDispatcher.h"

#include <algorithm>
#include <cstring>

namespace veldrin::virtualport {

// ppdev_ is built on writes_, so its writes are counted too; writes_ must stay declared first.
LinkDispatcher::LinkDispatcher(module::TimedPort& port, std::int64_t powerOnNs)
    : writes_(port), ppdev_(writes_), powerOnNs_(powerOnNs) {}

std::vector<OutgoingReply> LinkDispatcher::Carry(std::vector<IncomingRequest> batch) {
    std::stable_sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) {
        return a.request.timeNs < b.request.timeNs;
    });
    std::vector<OutgoingReply> replies;
    for (const auto& [connection, request] : batch) {
        // With power-on at 1000 and lastNs_ at 500, a request made at 1400 comes to 400 and is
        // carried out at 500.
        lastNs_ = std::max(lastNs_, request.timeNs - powerOnNs_);
        const auto reg = static_cast<module::PortRegister>(request.reg);
        if (request.operation == Operation::PortWrite) {
            // A register out of range is skipped without a reply; a read of one still answers,
            // with 0xFF.
            if (request.reg < virtualport::PortRegisterCount) {
                writes_.Write(reg, request.value, lastNs_);
            }
            continue;
        }
        if (request.operation == Operation::PortRead) {
            virtualport::Reply reply;
            reply.value =
                request.reg < virtualport::PortRegisterCount ? writes_.Read(reg, lastNs_) : 0xFF;
            replies.push_back({connection, reply});
            continue;
        }
        if (request.operation == Operation::Identify) {
            virtualport::Reply reply;
            // The connection's number travels as its raw bytes, in the machine's own byte order.
            std::memcpy(reply.argument.data(), &connection, sizeof connection);
            replies.push_back({connection, reply});
            continue;
        }
        const auto outcome = ppdev_.Handle(connection, request, lastNs_);
        if (outcome.reply) {
            replies.push_back({connection, *outcome.reply});
        }
        // One request can free the port for others, so grants may answer connections other than
        // the caller's.
        for (const auto& grant : outcome.grants) {
            replies.push_back({grant.handle, grant.reply});
        }
    }
    return replies;
}

void LinkDispatcher::CarryShared(const SharedAccess& access) {
    // This time is already on the module's clock, so no power-on time is subtracted.
    lastNs_ = std::max(lastNs_, access.timeNs);
    const auto reg = static_cast<module::PortRegister>(access.reg);
    if (access.kind == SharedAccessKind::Write) {
        writes_.Write(reg, access.value, lastNs_);
    } else if (access.kind == SharedAccessKind::Claim) {
        writes_.WriteAtClaim(access.value, lastNs_);
    } else {
        static_cast<void>(writes_.Read(reg, lastNs_));
    }
}

std::vector<OutgoingReply> LinkDispatcher::Closed(ConnectionId connection) {
    std::vector<OutgoingReply> replies;
    // A close brings no time of its own and takes place at the last one.
    for (const auto& grant : ppdev_.Close(connection, lastNs_)) {
        replies.push_back({grant.handle, grant.reply});
    }
    return replies;
}

} // namespace veldrin::virtualport
