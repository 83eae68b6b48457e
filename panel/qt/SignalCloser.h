#pragma once

#include <QObject>

class QSocketNotifier;

namespace veldrin {

class ClosingSignals;
class frmMain;

// Makes the closing signals (SIGTERM, SIGINT, SIGHUP) close the panel as its
// close button does, so the unload parks the port lines and the program ends
// normally. The panel's core asks the signals' flag between two strobes and
// before each handler: an operation that runs when one arrives ends after the
// byte it is writing, the clicks queued behind it run nothing, and the panel
// closes next, also during the load (which then shows no window). A
// QSocketNotifier on the signals' socket brings a signal that arrives while
// the event loop waits, in the panel's loop or in a message box's: it closes
// the box (an error box, whose program then ends with status 1) and the panel.
class SignalCloser : public QObject {
    Q_OBJECT
public:
    SignalCloser(ClosingSignals& closingSignals, frmMain& window, QObject* parent = nullptr);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

private:
    void TakeSignals();

    ClosingSignals& closingSignals_;
    frmMain& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace veldrin
