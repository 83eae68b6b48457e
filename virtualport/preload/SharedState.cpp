#include "virtualport/preload/SharedState.h"

#include "virtualport/wire/FlatCombining.h"
#include "virtualport/wire/PpdevRegisterCalls.h"
#include "virtualport/wire/SharedPort.h"

#include "module/ModuleCore.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <optional>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

static_assert(sizeof(module::ModuleCore) == SharedCoreBytes,
              "the shared memory holds the module's core as its bytes");
static_assert(sizeof(pthread_mutex_t) <= SharedLockBytes);

// A thread that finds the lock taken looks at it, without writing it, for
// a while before it sleeps on it: an access holds it for a fraction of a
// microsecond, and one that sleeps costs the one that lets go a system
// call to wake it. Each look waits longer, up to LongestPause pauses, so
// that the holder goes on undisturbed.
constexpr int LockLooks = 4000;
constexpr int LongestPause = 64;
// A thread that waits for its answer from the combining thread looks again
// after this many pauses.
constexpr int AnswerPause = 4;
constexpr int CombineLookEvery = 64;
// A copy of the core taken while another process changed it is taken again,
// this many times before the read takes the lock.
constexpr int CopyTries = 64;
// While the ring is full the simulator has not taken it for a while; each
// look for room waits this long, lock given back, and after all of them
// the access goes into the core alone.
constexpr long FullRingWaitNs = 50'000;
constexpr int FullRingWaits = 100'000; // five seconds

// The mapping, made when the library is loaded, never undone: a handler may
// run during the program's exit.
SharedPort* mapped = nullptr;

// Whether this thread is in the middle of an access: a handler of the
// program's that interrupts one and makes an access of its own goes over
// the link rather than wait on the lock its own thread holds.
__attribute__((tls_model("initial-exec"))) thread_local bool inAccess = false;

long Raw(long number, long a = 0, long b = 0, long c = 0) {
    return ::syscall(number, a, b, c);
}

// Reads and maps the file veldrin-sim names, with the system calls
// themselves: the library's own open stands in for the C library's.
__attribute__((constructor)) void MapSharedState() {
    const char* path = std::getenv(SharedPortVariable);
    if (path == nullptr || *path == '\0') {
        return;
    }
    const int savedErrno = errno;
    const int fd = static_cast<int>(
        Raw(SYS_openat, AT_FDCWD, reinterpret_cast<long>(path), O_RDWR | O_CLOEXEC));
    struct stat status {};
    if (fd >= 0 && Raw(SYS_fstat, fd, reinterpret_cast<long>(&status)) == 0 &&
        status.st_size >= static_cast<off_t>(sizeof(SharedPort))) {
        void* memory =
            ::mmap(nullptr, sizeof(SharedPort), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        auto* shared = static_cast<SharedPort*>(memory);
        if (memory != MAP_FAILED && shared->magic == SharedPortMagic &&
            shared->capacity == SharedAccessCapacity) {
            mapped = shared;
        } else if (memory != MAP_FAILED) {
            ::munmap(memory, sizeof(SharedPort));
        }
    }
    if (fd >= 0) {
        Raw(SYS_close, fd);
    }
    errno = savedErrno;
}

std::int64_t MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::atomic_ref<std::uint32_t> Sequence() {
    return std::atomic_ref<std::uint32_t>(mapped->sequence);
}

module::ModuleCore& SharedCore() {
    return *std::launder(reinterpret_cast<module::ModuleCore*>(mapped->core));
}

// Counts the rules a read would break: one that breaks none leaves the
// module as it was.
struct CountingSink final : module::ViolationSink {
    void Add(const module::TimingViolation&) override { ++count; }
    int count = 0;
};

// The lock of the processes, held for the changes of one access.
class Locked {
public:
    Locked() : lock_(*std::launder(reinterpret_cast<pthread_mutex_t*>(mapped->lock))) {
        int pause = 1;
        for (int look = 0; look < LockLooks; ++look) {
            if (std::atomic_ref<int>(lock_.__data.__lock).load(std::memory_order_relaxed) == 0 &&
                Took(pthread_mutex_trylock(&lock_))) {
                return;
            }
            for (int i = 0; i < pause; ++i) {
                __builtin_ia32_pause();
            }
            pause = std::min(pause * 2, LongestPause);
        }
        held_ = Took(pthread_mutex_lock(&lock_));
    }
    ~Locked() {
        if (held_) {
            pthread_mutex_unlock(&lock_);
        }
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // False for a lock the program wrote over, which no call takes.
    [[nodiscard]] bool Held() const { return held_; }

    // Waits for room for `count` accesses in the ring, the lock given back
    // meanwhile; false when none came.
    [[nodiscard]] bool Room(std::uint64_t count) {
        SharedPort& shared = *mapped;
        const std::uint64_t written = Count(shared.written).load(std::memory_order_relaxed);
        // The room known of already, without looking at the simulator's count.
        if (written - shared.takenSeen + count <= SharedAccessCapacity) {
            return true;
        }
        for (int wait = 0; wait < FullRingWaits; ++wait) {
            shared.takenSeen = Count(shared.taken).load(std::memory_order_acquire);
            if (Count(shared.written).load(std::memory_order_relaxed) - shared.takenSeen + count <=
                SharedAccessCapacity) {
                return true;
            }
            pthread_mutex_unlock(&lock_);
            const timespec pause{0, FullRingWaitNs};
            Raw(SYS_nanosleep, reinterpret_cast<long>(&pause), 0);
            held_ = Took(pthread_mutex_lock(&lock_));
            if (!held_) {
                return false;
            }
        }
        return false;
    }

private:
    bool Took(int result) {
        if (result == EOWNERDEAD) {
            // A process died in the middle of an access: the next goes on,
            // with the core as whole as it left it.
            pthread_mutex_consistent(&lock_);
            if ((Sequence().load(std::memory_order_relaxed) & 1) != 0) {
                Sequence().fetch_add(1, std::memory_order_release);
            }
            return true;
        }
        return result == 0;
    }

    pthread_mutex_t& lock_;
    bool held_ = true;
};

// The thread's one access at a time.
class AccessScope {
public:
    AccessScope() : entered_(!inAccess) { inAccess = true; }
    ~AccessScope() {
        if (entered_) {
            inAccess = false;
        }
    }
    AccessScope(const AccessScope&) = delete;
    AccessScope& operator=(const AccessScope&) = delete;
    [[nodiscard]] bool Entered() const { return entered_; }

private:
    bool entered_;
};

// The registers on the shared core at one access's time, each write into
// the ring as it is carried out, and a read where it changes the module;
// under the lock, the core marked as changing meanwhile.
class CoreRegisters {
public:
    // At `nowNs` (CLOCK_MONOTONIC), or now.
    explicit CoreRegisters(bool room, std::int64_t nowNs = MonotonicNs())
        : shared_(*mapped), room_(room) {
        // The writers take turns under the lock: plain stores mark the core
        // as changing, then whole again, ordered around the changes.
        // (Even at rest whatever a program wrote there.)
        sequence_ = Sequence().load(std::memory_order_relaxed) & ~std::uint32_t{1};
        Sequence().store(sequence_ + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        timeNs_ = std::max(nowNs - shared_.powerOnNs, shared_.lastNs);
        shared_.lastNs = timeNs_;
    }
    ~CoreRegisters() { Sequence().store(sequence_ + 2, std::memory_order_release); }
    CoreRegisters(const CoreRegisters&) = delete;
    CoreRegisters& operator=(const CoreRegisters&) = delete;

    void Write(std::uint8_t reg, std::uint8_t value) {
        module::WriteRegister(SharedCore(), static_cast<module::PortRegister>(reg), value, timeNs_,
                              nullptr);
        Put(SharedAccessKind::Write, reg, value);
    }
    void Claim(std::uint8_t control) {
        module::WriteAtClaim(SharedCore(), control, timeNs_, nullptr);
        Put(SharedAccessKind::Claim, ppdev_register::Control, control);
    }
    std::uint8_t Read(std::uint8_t reg) {
        CountingSink reported;
        const std::uint8_t value = module::ReadRegister(
            SharedCore(), static_cast<module::PortRegister>(reg), timeNs_, &reported);
        if (reported.count > 0) {
            Put(SharedAccessKind::Read, reg, value);
        }
        return value;
    }

private:
    // A ring the simulator stopped taking from loses the access; the core
    // has it.
    void Put(SharedAccessKind kind, std::uint8_t reg, std::uint8_t value) {
        if (!room_) {
            return;
        }
        const std::uint64_t written = Count(shared_.written).load(std::memory_order_relaxed);
        SharedAccess& slot = shared_.ring[written % SharedAccessCapacity];
        slot.timeNs = timeNs_;
        slot.kind = kind;
        slot.reg = reg;
        slot.value = value;
        Count(shared_.written).store(written + 1, std::memory_order_release);
    }

    SharedPort& shared_;
    bool room_;
    std::uint32_t sequence_ = 0;
    std::int64_t timeNs_;
};

// The shared state as one access's reads need it, copied whole between two
// changes, without the lock.
// Left unset until taken: the core's own initial values would cost a read
// as much as the rest of it.
struct Copy {
    alignas(module::ModuleCore) unsigned char core[sizeof(module::ModuleCore)];
    std::int64_t lastNs;
    std::uint64_t owner;
    std::uint8_t control;

    // The core as the bytes copied made it (a trivially copyable type).
    module::ModuleCore& Core() {
        return *std::launder(reinterpret_cast<module::ModuleCore*>(core));
    }
};

bool TakeCopy(Copy& copy) {
    SharedPort& shared = *mapped;
    for (int attempt = 0; attempt < CopyTries; ++attempt) {
        const std::uint32_t before = Sequence().load(std::memory_order_acquire);
        if ((before & 1) == 0) {
            std::memcpy(copy.core, shared.core, sizeof copy.core);
            copy.lastNs = shared.lastNs;
            copy.owner = Count(shared.ppdevOwner).load(std::memory_order_relaxed);
            copy.control =
                std::atomic_ref<std::uint8_t>(shared.ppdevControl).load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (Sequence().load(std::memory_order_relaxed) == before) {
                return true;
            }
        }
        __builtin_ia32_pause();
    }
    return false;
}

// The registers on a copy, for a read that breaks no rule; `reported` tells
// of one that would, which then takes the lock.
class CopyRegisters {
public:
    explicit CopyRegisters(Copy& copy)
        : copy_(copy), timeNs_(std::max(MonotonicNs() - mapped->powerOnNs, copy.lastNs)) {}

    void Write(std::uint8_t, std::uint8_t) { reported_ = true; } // never for a read's call
    std::uint8_t Read(std::uint8_t reg) {
        CountingSink reported;
        const std::uint8_t value = module::ReadRegister(
            copy_.Core(), static_cast<module::PortRegister>(reg), timeNs_, &reported);
        reported_ = reported_ || reported.count > 0;
        return value;
    }
    [[nodiscard]] bool Reported() const { return reported_; }

private:
    Copy& copy_;
    std::int64_t timeNs_;
    bool reported_ = false;
};

bool IsPpdevRead(std::uint32_t code) {
    return code == PPRSTATUS || code == PPRDATA || code == PPRCONTROL;
}

std::uint8_t LoadControl() {
    return std::atomic_ref<std::uint8_t>(mapped->ppdevControl).load(std::memory_order_relaxed);
}

void StoreControl(std::uint8_t control) {
    std::atomic_ref<std::uint8_t>(mapped->ppdevControl).store(control, std::memory_order_release);
}

// A change of the shared state, which one thread of the process carries out
// for the others that post theirs meanwhile (virtualport/wire/FlatCombining.h).
enum class Job : std::uint8_t { Out, Ppdev, Restore };

// One change: what its thread asks, and what was done.
struct Change {
    Job job = Job::Out;
    std::uint8_t reg = 0;   // Out's
    std::uint8_t value = 0; // Out's and Restore's
    bool argumentGiven = false;
    // A ppdev register call's descriptor, request code and argument (at
    // most an int).
    std::uint64_t handle = 0;
    std::uint32_t code = 0;
    std::array<std::uint8_t, 4> argument{};
    // Its outcome: carried out (not refused), an errno, the byte read.
    bool done = false;
    std::uint8_t answer = 0;
    std::int32_t error = 0;
};

// One slot for each of the process's first threads that make changes;
// later ones carry their own out alone.
using Combining = FlatCombining<Change, 64>;

Combining& Jobs() {
    static Combining combining; // trivially destructible: a handler may run during exit
    return combining;
}

__attribute__((tls_model("initial-exec"))) thread_local int threadSlot = Combining::NoSlot;

// Carries one change out, under the lock, at `nowNs` (CLOCK_MONOTONIC).
void ServeChange(Change& change, Locked& locked, std::int64_t nowNs) {
    change.done = false;
    switch (change.job) {
    case Job::Out: {
        const bool room = locked.Room(1);
        if (locked.Held()) {
            CoreRegisters(room, nowNs).Write(change.reg, change.value);
            change.done = true;
        }
        return;
    }
    case Job::Ppdev: {
        if (Count(mapped->ppdevOwner).load(std::memory_order_acquire) != change.handle) {
            return;
        }
        // A control write with the direction bit is two writes.
        const bool room = locked.Room(2);
        if (!locked.Held()) {
            return;
        }
        Request request;
        request.operation = Operation::Ioctl;
        request.ioctl = change.code;
        request.argumentGiven = change.argumentGiven;
        std::memcpy(request.argument.data(), change.argument.data(), change.argument.size());
        CoreRegisters registers(room, nowNs);
        std::uint8_t control = LoadControl();
        const Reply reply = CarryPpdevRegisterCall(request, control, registers);
        StoreControl(control);
        change.error = reply.error;
        change.answer = reply.argument[0];
        change.done = true;
        return;
    }
    case Job::Restore: {
        const bool room = locked.Room(1);
        if (locked.Held()) {
            const std::uint8_t restored = change.value & ppdev_register::WritableControl;
            CoreRegisters(room, nowNs).Claim(restored);
            StoreControl(restored);
            change.done = true;
        }
        return;
    }
    }
}

// The processes' lock and the clock for the thread that combines.
class CombiningHost {
public:
    bool Lock() {
        locked_.emplace();
        return locked_->Held();
    }
    void Unlock() { locked_.reset(); }
    std::int64_t BeginRound() {
        nowNs_ = MonotonicNs();
        return nowNs_;
    }
    void Serve(Change& change) { ServeChange(change, *locked_, nowNs_); }
    void EndRound() {}
    std::int64_t Now() { return MonotonicNs(); }

private:
    std::optional<Locked> locked_;
    std::int64_t nowNs_ = 0;
};

bool CarryOut(Change& change) {
    CombiningHost host;
    return Jobs().CarryOut(threadSlot, change, host);
}

void ResetCombiningInChild() {
    Jobs().ResetInChild();
}

__attribute__((constructor)) void ResetCombiningAcrossForks() {
    pthread_atfork(nullptr, nullptr, ResetCombiningInChild);
}

} // namespace

bool HaveSharedState() {
    return mapped != nullptr;
}

bool SharedOut(std::uint8_t reg, std::uint8_t value) {
    const AccessScope scope;
    if (mapped == nullptr || !scope.Entered() || reg >= PortRegisterCount) {
        return false;
    }
    Change change;
    change.job = Job::Out;
    change.reg = reg;
    change.value = value;
    return CarryOut(change);
}

std::optional<std::uint8_t> SharedIn(std::uint8_t reg) {
    const AccessScope scope;
    if (mapped == nullptr || !scope.Entered() || reg >= PortRegisterCount) {
        return std::nullopt;
    }
    Copy copy;
    if (TakeCopy(copy)) {
        CopyRegisters registers(copy);
        const std::uint8_t value = registers.Read(reg);
        if (!registers.Reported()) {
            return value;
        }
    }
    Locked locked;
    const bool room = locked.Held() && locked.Room(1);
    if (!locked.Held()) {
        return std::nullopt;
    }
    return CoreRegisters(room).Read(reg);
}

std::optional<Reply> SharedPpdevCall(std::uint64_t handle, const Request& request) {
    const AccessScope scope;
    if (mapped == nullptr || !scope.Entered() || handle == 0 ||
        !IsPpdevRegisterCall(request.ioctl)) {
        return std::nullopt;
    }
    if (IsPpdevRead(request.ioctl)) {
        Copy copy;
        if (TakeCopy(copy)) {
            if (copy.owner != handle) {
                return std::nullopt;
            }
            CopyRegisters registers(copy);
            std::uint8_t control = copy.control;
            Reply reply = CarryPpdevRegisterCall(request, control, registers);
            if (!registers.Reported()) {
                reply.held = true;
                return reply;
            }
        }
    }
    Change change;
    change.job = Job::Ppdev;
    change.handle = handle;
    change.code = request.ioctl;
    change.argumentGiven = request.argumentGiven;
    std::memcpy(change.argument.data(), request.argument.data(), change.argument.size());
    if (!CarryOut(change)) {
        return std::nullopt;
    }
    Reply reply;
    reply.error = change.error;
    reply.argument[0] = change.answer;
    reply.held = true;
    return reply;
}

void SharedClaimRestore(std::uint8_t control) {
    const AccessScope scope;
    if (mapped == nullptr || !scope.Entered()) {
        return;
    }
    Change change;
    change.job = Job::Restore;
    change.value = control;
    static_cast<void>(CarryOut(change));
}

} // namespace veldrin::virtualport
