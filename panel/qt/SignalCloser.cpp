#include "panel/qt/SignalCloser.h"

#include "panel/qt/frmMain.h"
#include "platform/linux/ClosingSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

namespace veldrin {

SignalCloser::SignalCloser(ClosingSignals& closingSignals, frmMain& window, QObject* parent)
    : QObject(parent), closingSignals_(closingSignals), window_(window) {
    window_.StopWhen([&closingSignals] { return closingSignals.Arrived(); });
    notifier_ = new QSocketNotifier(closingSignals_.Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::TakeSignals);
}

SignalCloser::~SignalCloser() {
    notifier_->setEnabled(false);
    window_.StopWhen({});
}

void SignalCloser::TakeSignals() {
    closingSignals_.Take();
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
