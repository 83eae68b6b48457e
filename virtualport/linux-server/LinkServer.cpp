#include "virtualport/linux-server/LinkServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace veldrin::virtualport {

namespace {

[[noreturn]] void Throw(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// How long the listener rests when a connection can be neither taken nor
// refused, before it is tried again.
constexpr std::chrono::milliseconds ListenerRest{100};

int OpenReserve() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

std::string DescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return "its limit";
    }
    return "its limit of " + std::to_string(limit.rlim_cur);
}

constexpr const char* FolderPrefix = "veldrin-port.";
constexpr const char* SocketName = "port";
constexpr const char* SharedStateName = "state";

// Removes the folders in `parent` that a veldrin-sim of this user made and
// no longer holds: killed outright, it had no chance to. A folder is left
// alone while its lock is taken, and before its socket is there, as one
// just made is.
void RemoveLeftOverFolders(const std::string& parent) {
    DIR* folders = ::opendir(parent.c_str());
    if (folders == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(folders)) {
        const std::string name = entry->d_name;
        if (name.rfind(FolderPrefix, 0) != 0) {
            continue;
        }
        const int folder = ::openat(::dirfd(folders), name.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        struct stat socket {};
        if (folder < 0) {
            continue;
        }
        if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() &&
            ::fstatat(folder, SocketName, &socket, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(socket.st_mode) && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(folder, SocketName, 0);
            ::unlinkat(folder, SharedStateName, 0);
            ::unlinkat(::dirfd(folders), name.c_str(), AT_REMOVEDIR);
        }
        ::close(folder);
    }
    ::closedir(folders);
}

} // namespace

LinkServer::LinkServer(LinkDispatcher& dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string folders = temporary != nullptr && *temporary == '/' ? temporary : "/tmp";
    RemoveLeftOverFolders(folders);
    std::string pattern = folders + "/" + FolderPrefix + "XXXXXX";
    // mkdtemp makes the folder with mode 0700: no other user reaches the socket.
    if (::mkdtemp(pattern.data()) == nullptr) {
        Throw("Cannot make a folder for the port's link in " + folders);
    }
    folder_ = pattern;
    path_ = folder_ + "/" + SocketName;
    // Held until this process ends, however it ends; taken before the socket
    // is there, which is what RemoveLeftOverFolders looks for.
    folderLock_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderLock_ < 0 || ::flock(folderLock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (folderLock_ >= 0) {
            ::close(folderLock_);
        }
        ::rmdir(folder_.c_str());
        errno = error;
        Throw("Cannot lock the folder of the port's link, " + folder_);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) {
        ::rmdir(folder_.c_str());
        ::close(folderLock_);
        errno = ENAMETOOLONG;
        Throw("The port's link cannot be made at " + path_ + "; set TMPDIR to a shorter folder");
    }
    std::strcpy(address.sun_path, path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0) {
        const int error = errno;
        if (listener_ >= 0) {
            ::close(listener_);
        }
        ::unlink(path_.c_str());
        ::rmdir(folder_.c_str());
        ::close(folderLock_);
        errno = error;
        Throw("Cannot listen for the program at " + path_);
    }
    listenerNotifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(listenerNotifier_, &QSocketNotifier::activated, this, &LinkServer::TakeAll);
    reserve_ = OpenReserve();
    listenerRest_ = new QTimer(this);
    listenerRest_->setSingleShot(true);
    listenerRest_->setInterval(ListenerRest);
    connect(listenerRest_, &QTimer::timeout, this, [this] {
        if (reserve_ < 0) {
            reserve_ = OpenReserve();
        }
        listenerNotifier_->setEnabled(true);
        TakeAll();
    });
}

LinkServer::~LinkServer() {
    for (auto& [id, connection] : connections_) {
        connection.notifier->setEnabled(false);
        ::close(connection.socket);
    }
    listenerNotifier_->setEnabled(false);
    ::close(listener_);
    if (reserve_ >= 0) {
        ::close(reserve_);
    }
    RemoveFolder();
}

std::string LinkServer::SharedStatePath() const {
    return folder_ + "/" + SharedStateName;
}

void LinkServer::RemoveFolder() {
    if (folderLock_ < 0) {
        return;
    }
    ::unlink(path_.c_str());
    ::unlink(SharedStatePath().c_str());
    ::rmdir(folder_.c_str());
    ::close(folderLock_);
    folderLock_ = -1;
}

void LinkServer::SetAroundBatches(std::function<void()> before, std::function<void()> after) {
    beforeBatch_ = std::move(before);
    afterBatch_ = std::move(after);
}

void LinkServer::TakeAll() {
    while (TakeOnce()) {
    }
}

bool LinkServer::AcceptWaiting(bool refuseWithoutDescriptor) {
    while (listenerNotifier_->isEnabled()) {
        // An accept4 that finds nothing still makes and frees a socket file:
        // look first.
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) {
            return true;
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EMFILE && errno != ENFILE) {
                return true;
            }
            if (!refuseWithoutDescriptor) {
                return false;
            }
            if (!RefuseWaiting()) {
                return true;
            }
            continue;
        }
        const ConnectionId id = nextConnection_++;
        auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &LinkServer::TakeAll);
        connections_[id] = {socket, notifier};
    }
    return true;
}

bool LinkServer::RefuseWaiting() {
    const int error = errno;
    ReportOnce(reportedRefusal_,
               (std::string("veldrin-sim: out of file descriptors (") + std::strerror(error) +
                ", " + DescriptorLimit() +
                "): a new connection of the program to the emulated port was refused, so its "
                "open of the ppdev device fails with ENFILE, or its in and out instructions go "
                "nowhere; raise the limit (ulimit -n) or let the program open fewer files"));
    if (reserve_ < 0) {
        listenerNotifier_->setEnabled(false);
        listenerRest_->start();
        return false;
    }
    ::close(reserve_);
    reserve_ = -1;
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket >= 0) {
        Reply refused;
        refused.error = ENFILE;
        static_cast<void>(::send(socket, &refused, sizeof refused, MSG_DONTWAIT | MSG_NOSIGNAL));
        ::close(socket);
    }
    reserve_ = OpenReserve();
    return socket >= 0;
}

void LinkServer::ReportOnce(bool& reported, const std::string& text) {
    if (!reported) {
        reported = true;
        std::cerr << text << "\n" << std::flush;
    }
}

bool LinkServer::TakeOnce() {
    // A connection made before its first request was sent is accepted
    // first, so a request never waits for a later pass. One that finds no
    // descriptor left waits until the connections that ended in this pass
    // have given theirs back, and only then is refused.
    const bool descriptorWanted = !AcceptWaiting(false);
    std::vector<IncomingRequest> batch;
    std::vector<ConnectionId> ended;
    for (const auto& [id, connection] : connections_) {
        // Up to a few dozen messages a system call: a program that writes
        // fast sends many before this pass comes.
        constexpr unsigned Burst = 64;
        std::array<virtualport::Request, Burst> requests{};
        std::array<iovec, Burst> parts{};
        std::array<mmsghdr, Burst> messages{};
        for (unsigned i = 0; i < Burst; ++i) {
            parts[i] = {&requests[i], sizeof requests[i]};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        for (;;) {
            const int received =
                ::recvmmsg(connection.socket, messages.data(), Burst, MSG_DONTWAIT, nullptr);
            if (received <= 0) {
                if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    ended.push_back(id);
                }
                break;
            }
            bool end = false;
            for (int i = 0; i < received; ++i) {
                const mmsghdr& message = messages[static_cast<unsigned>(i)];
                if (message.msg_len == 0) {
                    // The connection's end, after what came before it: recvmmsg
                    // gives it as an empty message (the protocol sends none).
                    end = true;
                    break;
                }
                if (message.msg_len == sizeof(virtualport::Request) &&
                    (message.msg_hdr.msg_flags & MSG_TRUNC) == 0) {
                    batch.push_back({id, requests[static_cast<unsigned>(i)]});
                } else {
                    // Not a request: data the program wrote to its ppdev
                    // descriptor past the library (through stdio, say, or a
                    // raw system call), which this port does not carry out.
                    ReportOnce(reportedBadMessage_,
                               "veldrin-sim: the program wrote data to its ppdev descriptor past "
                               "the port library; the emulated port takes the ioctls alone, and "
                               "the data was dropped");
                }
                messages[static_cast<unsigned>(i)].msg_hdr.msg_flags = 0;
            }
            if (end) {
                ended.push_back(id);
                break;
            }
            if (static_cast<unsigned>(received) < Burst) {
                break;
            }
        }
    }
    const bool any = !batch.empty() || !ended.empty();
    if (any && beforeBatch_) {
        beforeBatch_();
    }
    std::vector<OutgoingReply> replies;
    if (!batch.empty()) {
        replies = dispatcher_.Carry(std::move(batch));
        if (dispatcher_.PrinterTransfers() > 0) {
            ReportOnce(reportedTransfers_,
                       "veldrin-sim: the program called read() or write() on its ppdev "
                       "descriptor: the emulated port carries out no printer transfer, so a "
                       "write moves no byte and a read fails with EIO, as the kernel answers "
                       "with a module on the port; the module takes the ppdev ioctls alone");
        }
    }
    for (const ConnectionId id : ended) {
        Drop(id);
        const auto grants = dispatcher_.Closed(id);
        replies.insert(replies.end(), grants.begin(), grants.end());
    }
    if (any && afterBatch_) {
        afterBatch_();
    }
    Send(replies);
    if (descriptorWanted) {
        AcceptWaiting(true);
    }
    if (!any) {
        return false;
    }
    emit Carried();
    return true;
}

void LinkServer::Send(const std::vector<OutgoingReply>& replies) {
    for (const auto& [id, reply] : replies) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) {
            continue; // the program went away while it waited
        }
        // Each connection waits on one reply at a time, so its buffer has room.
        static_cast<void>(
            ::send(found->second.socket, &reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL));
    }
}

void LinkServer::Drop(ConnectionId id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) {
        return;
    }
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    ::close(found->second.socket);
    connections_.erase(found);
}

} // namespace veldrin::virtualport
