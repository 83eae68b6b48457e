// Qt's messages while the application starts are held and passed on once it
// has started, each as Qt would have printed it: a warning given with no
// category shows no stray ": " before its text. A program of its own, since
// the application it starts is the one of its process.
#include "panel/qt/StartApplication.h"

#include <QCoreApplication>
#include <QStringList>

#include <iostream>

namespace {

QStringList printed;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    printed << qFormatLogMessage(type, context, text);
}

// Runs inside the application's construction, while the start holds messages.
void WarnWhileStarting() {
    qt_message_output(QtWarningMsg, QMessageLogContext(), QStringLiteral("no category"));
    qWarning("the default category");
    QMessageLogger(nullptr, 0, nullptr, "veldrin.test").warning("a category of its own");
}
Q_COREAPP_STARTUP_FUNCTION(WarnWhileStarting)

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(Record);
    const auto application = veldrin::StartApplication(argc, argv, "start-application-test");
    const QStringList expected{QStringLiteral("no category"),
                               QStringLiteral("the default category"),
                               QStringLiteral("veldrin.test: a category of its own")};
    // Qt's own messages of the start may come between them.
    QStringList ours;
    for (const QString& line : printed) {
        if (line.contains(QLatin1String("categor"))) {
            ours << line;
        }
    }
    if (ours != expected) {
        std::cerr << "FAIL: passed on as [" << ours.join(QStringLiteral("|")).toStdString()
                  << "], expected [" << expected.join(QStringLiteral("|")).toStdString() << "]\n";
        return 1;
    }
    std::cout << "ok: held start-up messages are passed on as Qt prints them\n";
    return 0;
}
