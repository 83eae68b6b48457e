#include "panel/qt/RunPanel.h"

#include "panel/qt/PanelStyle.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

namespace veldrin {

int RunPanel(frmMain& window) {
    UsePanelStyle();
    QApplication::setWindowIcon(window.windowIcon());

    window.Form_Load();
    if (window.Failed()) {
        return 1;
    }
    // Closed by a signal during the load, its lines parked: nothing to show.
    if (window.Ended()) {
        return 0;
    }

    // The client area is centred: the frame's size is known only once the
    // window manager has framed the window.
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    const auto quitWithPanel = QObject::connect(&window, &frmMain::Closed, &window, [&window] {
        QCoreApplication::exit(window.Failed() ? 1 : 0);
    });
    window.show();
    const int status = QApplication::exec();
    QObject::disconnect(quitWithPanel);
    return status;
}

} // namespace veldrin
