#pragma once

#include <array>
#include <csignal>

namespace veldrin {

// Takes SIGTERM, SIGINT and SIGHUP for the whole process from the moment it
// is made, so that they close the program in order at every moment of its
// life: while it connects to the display, during the load and its wait for a
// held port, under an error box, while an operation runs and while it ends.
// The handler only raises a flag that any thread may read (Arrived) and
// writes the signal's number to a socket that an event loop can watch
// (Descriptor); one that lands on another thread than the one that made this
// object is passed on to that thread, so a claim of the port that it blocks
// in returns with EINTR.
//
// The handlers stay until the process has exited: a second signal while the
// program parks the port, releases it and ends changes nothing (the default
// action would end it half-way). A signal that was ignored when this was made
// (nohup) stays ignored. One at a time per process.
class ClosingSignals {
public:
    static constexpr std::array<int, 3> Signals{SIGTERM, SIGINT, SIGHUP};

    // Throws std::system_error when the socket pair cannot be made, and
    // std::logic_error while another one exists.
    ClosingSignals();
    ~ClosingSignals();
    ClosingSignals(const ClosingSignals&) = delete;
    ClosingSignals& operator=(const ClosingSignals&) = delete;

    // A closing signal has arrived since this was made.
    [[nodiscard]] bool Arrived() const;
    // Readable while signals are waiting to be taken; Take empties it.
    [[nodiscard]] int Descriptor() const { return sockets_[1]; }
    void Take();

private:
    std::array<int, 2> sockets_{-1, -1}; // [0] written by the handler, [1] read by the loop
};

} // namespace veldrin
