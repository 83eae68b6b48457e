#include "virtualport/preload/PpdevRelay.h"

#include "virtualport/preload/InterruptibleWait.h"
#include "virtualport/preload/Link.h"
#include "virtualport/preload/PpdevHandles.h"
#include "virtualport/preload/PpdevTable.h"
#include "virtualport/preload/SharedState.h"
#include "virtualport/preload/SignalsHeldOff.h"

#include <cerrno>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "virtualport/wire/PpdevRegisterCalls.h"

namespace veldrin::virtualport {

namespace {

// The register writes that the simulator never refuses on a descriptor that
// holds the port (see PpdevPort): they go without waiting for an answer, so
// the program writes as fast as it makes the calls.
bool IsRegisterWrite(std::uint32_t code) {
    return code == PPWDATA || code == PPWCONTROL || code == PPFCONTROL;
}

// The calls that wait while another descriptor holds the port.
bool MayWait(const Request& request) {
    return request.operation == Operation::Ioctl &&
           (request.ioctl == PPCLAIM || request.ioctl == PPYIELD);
}

// Waits for the answer to a claim or a yield; a signal that ends the wait
// withdraws the call. The simulator answers the withdrawal EINTR when the
// call still waited; when the port had just been given, the grant comes
// first, then the withdrawal's own answer, and the call has succeeded.
std::optional<Reply> AwaitPort(int socket, const sigset_t& programMask) {
    if (WaitForReplyOrSignal(socket, programMask) == WaitEnd::Replied) {
        return Receive(socket);
    }
    Request withdraw;
    withdraw.operation = Operation::Withdraw;
    withdraw.timeNs = MonotonicNowNs();
    if (!Send(socket, withdraw)) {
        return std::nullopt;
    }
    const auto answer = Receive(socket);
    if (!answer || answer->error == EINTR) {
        return answer;
    }
    if (!Receive(socket)) {
        return std::nullopt;
    }
    return answer;
}

// An entry in use for a scope.
class InUse {
public:
    InUse(int descriptor, ino_t inode) : known_(UsePpdev(descriptor, inode)) {}
    ~InUse() {
        if (known_ != nullptr) {
            Release(*known_);
        }
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

    [[nodiscard]] KnownDescriptor* Known() const { return known_; }

private:
    KnownDescriptor* known_;
};

} // namespace

bool IsPpdevDescriptor(int descriptor) {
    struct stat status {};
    if (!StatusOf(descriptor, status) || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    const SignalsHeldOff held;
    const InUse entry(descriptor, status.st_ino);
    return entry.Known() != nullptr;
}

Relayed RelayOnPpdev(int descriptor, Request request) {
    struct stat status {};
    if (!StatusOf(descriptor, status) || !S_ISSOCK(status.st_mode)) {
        return {};
    }
    const SignalsHeldOff held;
    const InUse entry(descriptor, status.st_ino);
    KnownDescriptor* known = entry.Known();
    if (known == nullptr) {
        return {};
    }
    const FutexGuard calls(known->calls);
    // A copy of a descriptor (after dup, fork or exec) learns what the
    // simulator knows it by, so that its next register calls are carried out
    // on the shared core while it holds the port.
    if (request.operation == Operation::Ioctl && IsPpdevRegisterCall(request.ioctl) &&
        HaveSharedState() && HandleOf(descriptor) == 0) {
        static_cast<void>(Identify(descriptor));
    }
    const bool unanswered = request.operation == Operation::Ioctl && known->held &&
                            request.argumentGiven && IsRegisterWrite(request.ioctl);
    if (unanswered) {
        request.operation = Operation::HeldWrite;
    }
    // Read under the lock: the descriptor's requests go out in time order.
    request.timeNs = MonotonicNowNs();
    std::optional<Reply> reply;
    if (MayWait(request)) {
        reply =
            Send(descriptor, request) ? AwaitPort(descriptor, held.ProgramMask()) : std::nullopt;
    } else {
        reply = Exchange(descriptor, request);
    }
    if (reply && !unanswered) {
        known->held = reply->held;
    }
    // A claim that now holds the port puts the descriptor's control value
    // back: on the shared core, where the processes carry their accesses
    // out, before the descriptor's next call.
    if (reply && MayWait(request) && reply->error == 0 && reply->granted) {
        SharedClaimRestore(reply->value);
    }
    return {true, reply};
}

} // namespace veldrin::virtualport
