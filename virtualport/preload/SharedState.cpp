#include "virtualport/preload/SharedState.h"

#include "virtualport/wire/PpdevRegisterCalls.h"
#include "virtualport/wire/SharedPort.h"

#include "module/ModuleCore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <new>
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

// How often a thread tries the taken lock before it sleeps on it: an access
// holds it for a fraction of a microsecond, and a thread that sleeps costs
// the one that lets go a system call to wake it.
constexpr int LockSpins = 2000;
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

long Raw(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
    return ::syscall(number, a, b, c, d);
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

// The lock of the processes, held for one access.
class Locked {
public:
    Locked() : lock_(*std::launder(reinterpret_cast<pthread_mutex_t*>(mapped->lock))) {
        for (int spin = 0; spin < LockSpins; ++spin) {
            if (Took(pthread_mutex_trylock(&lock_))) {
                return;
            }
            __builtin_ia32_pause();
        }
        if (!Took(pthread_mutex_lock(&lock_))) {
            held_ = false;
        }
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
        for (int wait = 0; wait < FullRingWaits; ++wait) {
            if (Count(shared.written).load(std::memory_order_relaxed) -
                    Count(shared.taken).load(std::memory_order_acquire) + count <=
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
            // A process died in the middle of an access: the next goes on.
            pthread_mutex_consistent(&lock_);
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

// The registers on the shared core at one access's time, each access into
// the ring as it is carried out; under the lock, with room.
class CoreRegisters {
public:
    explicit CoreRegisters(bool room) : shared_(*mapped), room_(room) {
        const std::int64_t now = MonotonicNs() - shared_.powerOnNs;
        timeNs_ = std::max(now, shared_.lastNs);
        shared_.lastNs = timeNs_;
    }

    void Write(std::uint8_t reg, std::uint8_t value) {
        module::WriteRegister(Core(), static_cast<module::PortRegister>(reg), value, timeNs_,
                              nullptr);
        Put(SharedAccessKind::Write, reg, value);
    }
    std::uint8_t Read(std::uint8_t reg) {
        const std::uint8_t value =
            module::ReadRegister(Core(), static_cast<module::PortRegister>(reg), timeNs_, nullptr);
        Put(SharedAccessKind::Read, reg, value);
        return value;
    }

private:
    module::ModuleCore& Core() {
        return *std::launder(reinterpret_cast<module::ModuleCore*>(shared_.core));
    }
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
    std::int64_t timeNs_;
};

std::uint8_t LoadControl() {
    return std::atomic_ref<std::uint8_t>(mapped->ppdevControl).load(std::memory_order_relaxed);
}

void StoreControl(std::uint8_t control) {
    std::atomic_ref<std::uint8_t>(mapped->ppdevControl).store(control, std::memory_order_release);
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
    Locked locked;
    const bool room = locked.Held() && locked.Room(1);
    if (!locked.Held()) {
        return false;
    }
    CoreRegisters(room).Write(reg, value);
    return true;
}

std::optional<std::uint8_t> SharedIn(std::uint8_t reg) {
    const AccessScope scope;
    if (mapped == nullptr || !scope.Entered() || reg >= PortRegisterCount) {
        return std::nullopt;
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
    Locked locked;
    if (!locked.Held() || Count(mapped->ppdevOwner).load(std::memory_order_acquire) != handle) {
        return std::nullopt;
    }
    // A control write with the direction bit is two writes.
    const bool room = locked.Room(2);
    if (!locked.Held()) {
        return std::nullopt;
    }
    CoreRegisters registers(room);
    std::uint8_t control = LoadControl();
    Reply reply = CarryPpdevRegisterCall(request, control, registers);
    StoreControl(control);
    reply.held = true;
    return reply;
}

void SharedClaimRestore(std::uint8_t control) {
    const AccessScope scope;
    if (mapped == nullptr || !scope.Entered()) {
        return;
    }
    Locked locked;
    const bool room = locked.Held() && locked.Room(1);
    if (!locked.Held()) {
        return;
    }
    const std::uint8_t restored = control & ppdev_register::WritableControl;
    CoreRegisters(room).Write(ppdev_register::Control, restored);
    StoreControl(restored);
}

} // namespace veldrin::virtualport
