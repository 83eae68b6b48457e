/*
 * Maps a socket's inode to one of 64 fixed entries, and a descriptor number to one bit, all in one
 * static table. A lookup matches the inode under the table's lock, adopts an unmatched socket
 * whose peer is the link's, and counts the caller as a user until Release; a relayed call takes
 * the entry's own lock only after that. When no entry is free, unused ones are let go, stale ones
 * first.
 */
#include "virtualport/preload/PpdevTable.h"

#include "virtualport/preload/Link.h"
#include "virtualport/preload/Settings.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <type_traits>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

constexpr int CandidateDescriptors = 65536;
constexpr int BitsPerWord = 64;

// The lock guards the entries' identity and `next`; the candidate bits are atomics and are used
// without it.
struct Table {
    FutexLock lock;
    std::array<KnownDescriptor, 64> known{};
    std::size_t next = 0;
    std::array<std::atomic<std::uint64_t>, CandidateDescriptors / BitsPerWord> candidates{};
};

// A destructor with work to do would be run at exit, and later calls would find a dead table.
static_assert(std::is_trivially_destructible_v<Table>);

Table& State() {
    // Made before the program runs and never destroyed: a call during the
    // program's exit still finds it.
    static Table table;
    return table;
}

// The number may be closed or already name another file, so the inode is compared too.
bool IsStale(const KnownDescriptor& entry) {
    struct stat status {};
    return !StatusOf(entry.descriptor, status) || status.st_ino != entry.inode;
}

bool Free(const KnownDescriptor& entry) {
    return entry.inode == 0 && entry.users.load() == 0;
}

// Only for an entry whose user count was seen as zero under the table's lock: the count rises only
// under that lock, so no thread can be holding `calls`.
void LetGo(KnownDescriptor& entry) {
    entry.inode = 0;
    entry.descriptor = -1;
    entry.held = false;
}

// Under the table's lock: a free entry; with none, the stale ones (their
// descriptor closed) are let go, and with none of those either the next in
// turn that no thread uses. Nullptr when every one is in use.
KnownDescriptor* FreeEntry(Table& table) {
    // The second pass picks up what the first one's sweep let go.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& entry : table.known) {
            if (Free(entry)) {
                return &entry;
            }
        }
        for (auto& entry : table.known) {
            if (entry.users.load() == 0 && entry.inode != 0 && IsStale(entry)) {
                LetGo(entry);
            }
        }
    }
    // `next` outlasts the call, so evictions go round the table: after 63 comes (63 + 1) % 64 = 0.
    // An evicted descriptor may still be open; its held state is lost, and its register writes
    // wait for answers until one reports it again.
    for (std::size_t tried = 0; tried < table.known.size(); ++tried) {
        KnownDescriptor& entry = table.known[table.next];
        table.next = (table.next + 1) % table.known.size();
        if (entry.users.load() == 0) {
            LetGo(entry);
            return &entry;
        }
    }
    return nullptr;
}

KnownDescriptor* Remember(Table& table, int descriptor, ino_t inode) {
    KnownDescriptor* entry = FreeEntry(table);
    if (entry != nullptr) {
        entry->inode = inode;
        entry->descriptor = descriptor;
        entry->held = false;
    }
    return entry;
}

// Inherited ppdev descriptors, found when the library is loaded (after an
// execve, the new program's): their reads and writes are the library's.
__attribute__((constructor)) void FindInheritedDescriptors() {
    if (LinkSettings().socketPath.empty()) {
        return;
    }
    const int savedErrno = errno;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const long descriptor = std::strtol(entry->d_name, &end, 10);
            // The whole name must be a number: "12" passes, "." and ".." do not. The folder's own
            // descriptor is listed too and is skipped.
            if (*end == '\0' && end != entry->d_name && descriptor != own &&
                IsLinkSocket(static_cast<int>(descriptor))) {
                MarkCandidate(static_cast<int>(descriptor));
            }
        }
        ::closedir(folder);
    }
    errno = savedErrno;
}

} // namespace

KnownDescriptor* UsePpdev(int descriptor, ino_t inode) {
    Table& table = State();
    const FutexGuard guard(table.lock);
    KnownDescriptor* found = nullptr;
    for (auto& entry : table.known) {
        if (entry.inode == inode) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr && IsLinkSocket(descriptor)) {
        // Inherited: its first answer says whether it holds the port.
        found = Remember(table, descriptor, inode);
        MarkCandidate(descriptor);
    }
    if (found != nullptr) {
        // The latest number is kept, so after a dup from 5 to 9 and a call on 9, closing 5 does
        // not make the entry stale.
        found->descriptor = descriptor;
        ++found->users;
    }
    return found;
}

// Needs no table lock, but the entry may go to another socket at once: the caller unlocks `calls`
// first and does not touch the entry afterwards.
void Release(KnownDescriptor& known) {
    --known.users;
}

void RememberPpdev(int descriptor, ino_t inode) {
    Table& table = State();
    const FutexGuard guard(table.lock);
    // With no entry free the result is dropped, and UsePpdev tries again at the descriptor's next
    // call.
    static_cast<void>(Remember(table, descriptor, inode));
}

FutexLock& PpdevTableLock() {
    return State().lock;
}

void ResetPpdevInChild() {
    Table& table = State();
    table.lock.Reset();
    // The parent's other threads do not exist here, so their counts would never fall and would pin
    // the entries. Inode, number and held state stay, as the child has the same sockets.
    for (auto& entry : table.known) {
        entry.calls.Reset();
        entry.users.store(0);
    }
}

void MarkCandidate(int descriptor) {
    if (descriptor >= 0 && descriptor < CandidateDescriptors) {
        // Descriptor 130 is bit 2 of word 2; the atomic update keeps its neighbours' bits.
        State().candidates[static_cast<std::size_t>(descriptor / BitsPerWord)].fetch_or(
            std::uint64_t{1} << (descriptor % BitsPerWord));
    }
}

void ClearCandidate(int descriptor) {
    if (descriptor >= 0 && descriptor < CandidateDescriptors) {
        State().candidates[static_cast<std::size_t>(descriptor / BitsPerWord)].fetch_and(
            ~(std::uint64_t{1} << (descriptor % BitsPerWord)));
    }
}

bool IsCandidate(int descriptor) {
    if (descriptor < 0) {
        return false;
    }
    if (descriptor >= CandidateDescriptors) {
        return true;
    }
    const std::uint64_t word =
        State().candidates[static_cast<std::size_t>(descriptor / BitsPerWord)].load(
            std::memory_order_relaxed);
    return (word & (std::uint64_t{1} << (descriptor % BitsPerWord))) != 0;
}

bool IsLinkSocket(int descriptor) {
    const int savedErrno = errno;
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    const bool connected =
        ::syscall(SYS_getpeername, descriptor, &peer, &length) == 0 && peer.sun_family == AF_UNIX;
    errno = savedErrno;
    if (!connected) {
        return false;
    }
    // A path that fills the whole field comes without a terminator, and the comparison would read
    // past it.
    peer.sun_path[sizeof peer.sun_path - 1] = '\0';
    return LinkSettings().socketPath == peer.sun_path;
}

} // namespace veldrin::virtualport
