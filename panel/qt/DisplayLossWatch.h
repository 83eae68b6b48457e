#pragma once

#include <QtGlobal>

#include <functional>
#include <string>

namespace veldrin {

class frmMain;

// Qt's X11 platform ends the process with exit(1) as soon as it finds the
// connection to the X server broken (the server went away: the session
// ended, the display closed, Xvfb was killed), from inside the event loop
// and after one warning, "The X11 connection broke". Nothing of the program
// would run again, so the port lines would stay where the last operation
// left them. This watch takes that warning (through a Qt message handler,
// the one seam Qt offers): it says on standard error that the display went
// away, parks the panel's lines through its unload, and ends the process with
// status 1 at once, without the destructors that exit() would run while the
// toolkit's threads still work. Other messages go to the handler that was
// installed before. One at a time; destruction puts the previous handler back.
class DisplayLossWatch {
public:
    DisplayLossWatch(const char* program, frmMain& panel);
    // For a window of another kind: the line says `program: the display went
    // away (...)` and then `consequence` ("; the program is ended"), and
    // `end`, run on the thread that found the break, ends what the window
    // stood for and gives the exit status.
    DisplayLossWatch(const char* program, std::string consequence, std::function<int()> end);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace veldrin
