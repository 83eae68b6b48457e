#include "virtualport/linux-server/SharedPortRegion.h"

#include "virtualport/wire/LinkProtocol.h"
#include "virtualport/wire/PpdevRegisterCalls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

static_assert(sizeof(module::ModuleCore) == SharedCoreBytes,
              "the shared memory holds the module's core as its bytes");
static_assert(sizeof(pthread_mutex_t) <= SharedLockBytes &&
              alignof(pthread_mutex_t) <= alignof(std::max_align_t));

[[noreturn]] void Throw(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

void InitialiseLock(SharedPort& shared) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Between processes, and robust: a process that dies holding it leaves
    // it to the next, which goes on.
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int error = pthread_mutex_init(new (shared.lock) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (error != 0) {
        Throw(error, "Cannot set up the lock of the port's shared memory");
    }
}

// How many accesses the simulator takes before it gives their room back.
constexpr std::uint64_t TakenBatch = 1024;

// Why an access taken from the ring is none a library writes, if it is not.
std::optional<std::string> Wrong(const SharedAccess& access, std::int64_t latestNs) {
    if (access.kind != SharedAccessKind::Write && access.kind != SharedAccessKind::Read &&
        access.kind != SharedAccessKind::Claim) {
        return "an access of kind " + std::to_string(static_cast<int>(access.kind));
    }
    if (access.kind == SharedAccessKind::Claim && access.reg != ppdev_register::Control) {
        return "a claim of register " + std::to_string(access.reg);
    }
    if (access.reg >= PortRegisterCount) {
        return "an access of register " + std::to_string(access.reg) + " of a port of three";
    }
    if (access.timeNs > latestNs) {
        return "an access timed " + std::to_string(access.timeNs - latestNs) + " ns in the future";
    }
    return std::nullopt;
}

} // namespace

SharedPortRegion::SharedPortRegion(std::string path, const module::ModuleCore& core,
                                   std::int64_t powerOnNs)
    : path_(std::move(path)) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        Throw(errno, "Cannot make the port's shared memory at " + path_);
    }
    void* mapped = MAP_FAILED;
    if (::ftruncate(fd, sizeof(SharedPort)) == 0) {
        mapped = ::mmap(nullptr, sizeof(SharedPort), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    const int error = errno;
    ::close(fd);
    if (mapped == MAP_FAILED) {
        ::unlink(path_.c_str());
        Throw(error, "Cannot map the port's shared memory at " + path_);
    }
    // A new file reads zeros: an empty ring, no holder of the port.
    shared_ = static_cast<SharedPort*>(mapped);
    shared_->capacity = SharedAccessCapacity;
    shared_->powerOnNs = powerOnNs;
    shared_->ppdevControl = 0x0C; // parport_pc's start: Init high
    shared_->lastNs = 0;
    std::memcpy(shared_->core, &core, sizeof core);
    try {
        InitialiseLock(*shared_);
    } catch (...) {
        ::munmap(shared_, sizeof(SharedPort));
        ::unlink(path_.c_str());
        throw;
    }
    shared_->magic = SharedPortMagic;
}

SharedPortRegion::~SharedPortRegion() {
    ::munmap(shared_, sizeof(SharedPort));
    ::unlink(path_.c_str());
}

bool SharedPortRegion::Waiting() const {
    return !broken_ && Count(shared_->written).load(std::memory_order_acquire) !=
                           Count(shared_->taken).load(std::memory_order_relaxed);
}

SharedPortRegion::Taken
SharedPortRegion::Take(std::int64_t latestNs,
                       const std::function<void(const SharedAccess&)>& carry) {
    Taken taken;
    if (broken_) {
        return taken; // said once
    }
    const std::uint64_t written = Count(shared_->written).load(std::memory_order_acquire);
    std::uint64_t next = Count(shared_->taken).load(std::memory_order_relaxed);
    if (written - next > SharedAccessCapacity) {
        broken_ = "the program's processes count " + std::to_string(written - next) +
                  " accesses in the shared memory's ring of " +
                  std::to_string(SharedAccessCapacity);
    }
    for (; !broken_ && next != written; ++next) {
        // A copy first: the program may change the slot while it is read.
        SharedAccess access;
        std::memcpy(&access, &shared_->ring[next % SharedAccessCapacity], sizeof access);
        if (const auto wrong = Wrong(access, latestNs)) {
            broken_ = "the program's processes put " + *wrong + " into the shared memory";
            break;
        }
        carry(access);
        ++taken.count;
        // The room goes back a batch at a time, not at each access: the
        // processes read this count only when their ring looks full.
        if ((next + 1) % TakenBatch == 0) {
            Count(shared_->taken).store(next + 1, std::memory_order_release);
        }
    }
    Count(shared_->taken).store(next, std::memory_order_release);
    if (broken_) {
        taken.broken = *broken_ + ": the run ends";
    }
    return taken;
}

void SharedPortRegion::SetPpdevOwner(std::uint64_t owner) {
    Count(shared_->ppdevOwner).store(owner, std::memory_order_release);
}

std::uint8_t SharedPortRegion::PpdevControl() const {
    return std::atomic_ref<std::uint8_t>(shared_->ppdevControl).load(std::memory_order_acquire);
}

} // namespace veldrin::virtualport
