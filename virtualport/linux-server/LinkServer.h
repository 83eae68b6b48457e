#pragma once

#include "virtualport/linux-server/LinkDispatcher.h"

#include <QObject>

#include <functional>

#include <map>
#include <string>

class QSocketNotifier;
class QTimer;

namespace veldrin::virtualport {

// The simulator's end of the link (see virtualport/LinkProtocol.h): a Unix
// SOCK_SEQPACKET socket in a folder of its own, readable by this user alone,
// whose connections it watches from the event loop. Whenever one has
// something, it takes what waits on all of them, hands it to the dispatcher
// as one batch and sends the replies. The folder and the socket go with it.
//
// Out of file descriptors, it refuses a new connection rather than leave it
// waiting in the listener's queue (which would keep the listener readable,
// the event loop spinning, and the program waiting on an answer that never
// comes): one descriptor held in reserve makes room to take the connection,
// answer it ENFILE and close it. It says so once, as it says once that the
// program asked for printer transfers or sent a message that is no request.
//
// The folder is locked (flock) while its veldrin-sim runs, so that the next
// one removes a folder that a veldrin-sim killed outright left behind.
class LinkServer : public QObject {
    Q_OBJECT

public:
    // Removes this user's folders that no running veldrin-sim holds, makes
    // its own (under $TMPDIR, else /tmp) and listens; throws
    // std::system_error when it cannot.
    explicit LinkServer(LinkDispatcher& dispatcher, QObject* parent = nullptr);
    ~LinkServer() override;
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    [[nodiscard]] const std::string& SocketPath() const { return path_; }
    // The link's folder, readable by this user alone.
    [[nodiscard]] const std::string& Folder() const { return folder_; }
    // Where in the folder the memory shared with the program goes
    // (SharedPortRegion), which the folder's removal takes along.
    [[nodiscard]] std::string SharedStatePath() const;

    // Runs `before` ahead of each batch the dispatcher carries out, and
    // `after` once it has, before its replies go.
    void SetAroundBatches(std::function<void()> before, std::function<void()> after);

    // Takes every request waiting now, and every connection's end, until none is left.
    void TakeAll();
    // Removes the socket and the folder now, as the destruction would; for
    // a process that ends without it.
    void RemoveFolder();

signals:
    // After each batch that was carried out.
    void Carried();

private:
    // One pass over the listener and every connection; false when it found nothing.
    bool TakeOnce();
    // Takes the connections waiting in the listener's queue; false when one
    // is left there for want of a descriptor, which with
    // `refuseWithoutDescriptor` is refused instead.
    bool AcceptWaiting(bool refuseWithoutDescriptor);
    // Takes the connection waiting in the listener's queue with the
    // reserve descriptor, answers ENFILE and closes it; false when there
    // is no reserve, and then the listener rests for a while.
    bool RefuseWaiting();
    void ReportOnce(bool& reported, const std::string& text);
    void Send(const std::vector<OutgoingReply>& replies);
    void Drop(ConnectionId connection);

    struct Connection {
        int socket = -1;
        QSocketNotifier* notifier = nullptr;
    };

    LinkDispatcher& dispatcher_;
    std::string folder_;
    std::string path_;
    int folderLock_ = -1;
    int listener_ = -1;
    QSocketNotifier* listenerNotifier_ = nullptr;
    int reserve_ = -1;
    QTimer* listenerRest_ = nullptr;
    std::map<ConnectionId, Connection> connections_;
    ConnectionId nextConnection_ = 1;
    bool reportedBadMessage_ = false;
    bool reportedRefusal_ = false;
    bool reportedTransfers_ = false;
    std::function<void()> beforeBatch_;
    std::function<void()> afterBatch_;
};

} // namespace veldrin::virtualport
