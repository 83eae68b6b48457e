#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;
class QWidget;

namespace veldrin {

// Makes SIGTERM, SIGINT and SIGHUP close a window as its close button does,
// so the panel's unload parks the port lines and the program ends normally.
// The handler only writes the signal's number to one end of a socket pair
// (write is safe in a signal handler; nothing of Qt is); a QSocketNotifier on
// the other end brings it into the event loop, which closes the window. A
// signal that arrives while a handler runs a display operation is therefore
// taken once the operation has returned, and one that arrives before the
// event loop runs is taken when it starts. A signal that was ignored when the
// closer was made (nohup) stays ignored, and a window that is not shown is
// left alone. One closer at a time; destruction gives the signals back their
// previous handlers.
class SignalCloser : public QObject {
    Q_OBJECT
public:
    // Throws std::system_error when the socket pair cannot be made, and
    // std::logic_error while another closer exists.
    explicit SignalCloser(QWidget& window, QObject* parent = nullptr);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

    static constexpr std::array<int, 3> Signals{SIGTERM, SIGINT, SIGHUP};

private:
    void TakeSignals();

    QWidget& window_;
    std::array<int, 2> sockets_{-1, -1}; // [0] written by the handler, [1] read by the loop
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, Signals.size()> previous_{};
    std::array<bool, Signals.size()> caught_{};
};

} // namespace veldrin
