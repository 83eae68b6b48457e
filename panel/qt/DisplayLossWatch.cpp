#include "panel/qt/DisplayLossWatch.h"

#include "panel/qt/frmMain.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace veldrin {

namespace {

// What the message handler needs: Qt's handler is a bare function, so it
// finds the watch's program and panel here.
struct Watched {
    const char* program = nullptr;
    std::string consequence;
    std::function<int()> end;
    QtMessageHandler previous = nullptr;
};
Watched watched;

// Both of Qt's ways of finding the break begin their warning so: the event
// loop's check of the connection and the Xlib I/O error handler.
bool SaysTheDisplayWentAway(const QString& text) {
    return text.startsWith(QLatin1String("The X11 connection broke"));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!watched.end || !SaysTheDisplayWentAway(text)) {
        if (watched.previous != nullptr) {
            watched.previous(type, context, text);
        }
        return;
    }
    std::cerr << watched.program << ": the display went away (" << text.toStdString() << ")"
              << watched.consequence << std::endl;
    // Once: what the end does may find the break again.
    const auto end = std::move(watched.end);
    watched.end = nullptr;
    const int status = end();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

DisplayLossWatch::DisplayLossWatch(const char* program, frmMain& panel)
    : DisplayLossWatch(program, "; the port lines are parked and the program ends", [&panel] {
          // The panel is the main thread's: its operations never take
          // events, so the break is found between two of them, and the
          // unload parks at once.
          if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
              bool cancel = false;
              panel.Form_Unload(cancel);
          }
          return 1;
      }) {}

DisplayLossWatch::DisplayLossWatch(const char* program, std::string consequence,
                                   std::function<int()> end) {
    watched.program = program;
    watched.consequence = std::move(consequence);
    watched.end = std::move(end);
    previous_ = qInstallMessageHandler(OnMessage);
    watched.previous = previous_;
}

DisplayLossWatch::~DisplayLossWatch() {
    qInstallMessageHandler(previous_);
    watched = {};
}

} // namespace veldrin
