#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace veldrin {

class frmMain;

// The closing signals as the program hands them to the panel: a descriptor
// that is readable while signals wait to be taken (on Linux the socket that
// the signal handler writes), whether one has arrived, which the panel's core
// asks between two strobes from whichever thread runs the operation, and how
// to take the waiting ones so that the descriptor reads empty again.
struct ClosingSignalFeed {
    int descriptor = -1;
    std::function<bool()> arrived;
    std::function<void()> take;
};

// Makes the closing signals (SIGTERM, SIGINT, SIGHUP) close the panel as its
// close button does, so the unload parks the port lines and the program ends
// normally. The panel's core asks the feed's flag between two strobes and
// before each handler: an operation that runs when one arrives ends after the
// byte it is writing, the clicks queued behind it run nothing, and the panel
// closes next, also during the load (which then shows no window). A
// QSocketNotifier on the feed's descriptor brings a signal that arrives while
// the event loop waits, in the panel's loop or in a message box's: it closes
// the box (an error box, whose program then ends with status 1) and the panel.
class SignalCloser : public QObject {
    Q_OBJECT
public:
    // Throws std::invalid_argument when the feed lacks its descriptor, its
    // flag or its take.
    SignalCloser(ClosingSignalFeed feed, frmMain& window, QObject* parent = nullptr);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

private:
    void TakeSignals();

    const ClosingSignalFeed feed_;
    frmMain& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace veldrin
