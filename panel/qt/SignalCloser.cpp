#include "panel/qt/SignalCloser.h"

#include "panel/qt/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <stdexcept>
#include <utility>

namespace veldrin {

namespace {

ClosingSignalFeed Checked(ClosingSignalFeed feed) {
    if (feed.descriptor < 0 || !feed.arrived || !feed.take) {
        throw std::invalid_argument("The panel's closing signals need a descriptor to watch, a "
                                    "flag to ask and a way to take them: hand in all three");
    }
    return feed;
}

} // namespace

SignalCloser::SignalCloser(ClosingSignalFeed feed, frmMain& window, QObject* parent)
    : QObject(parent), feed_(Checked(std::move(feed))), window_(window) {
    window_.StopWhen(feed_.arrived);
    notifier_ = new QSocketNotifier(feed_.descriptor, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::TakeSignals);
}

SignalCloser::~SignalCloser() {
    notifier_->setEnabled(false);
    window_.StopWhen({});
}

void SignalCloser::TakeSignals() {
    feed_.take();
    // A box shown over the panel or instead of it (a failed load's) runs a
    // loop of its own: closing it lets the one who showed it go on to the end.
    while (QWidget* box = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(box);
        if (dialog != nullptr) {
            dialog->reject();
        } else if (!box->close()) {
            break;
        }
    }
    // A window that is not shown has closed already, or never opened after
    // a failed load: closing it again would unload it a second time.
    if (window_.isVisible()) {
        window_.close();
    }
}

} // namespace veldrin
