#include "panel/qt/StartApplication.h"

#include <QList>

#include <cstdlib>
#include <iostream>

namespace veldrin {

namespace {

// A message Qt gave while the application started, kept to be passed on.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// What the start's message handler needs: Qt's handler is a bare function, so
// it finds the start in progress here. Only the main thread starts an
// application, once.
struct Start {
    const char* program;
    QList<HeldMessage> held;
};
Start* startInProgress = nullptr;

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        if (text.contains(QLatin1String("platform plugin"))) {
            std::cerr << NoDisplayMessage(startInProgress->program).toStdString() << std::endl;
            std::_Exit(1);
        }
        // Any other fatal error: Qt aborts once this returns.
        std::cerr << text.toStdString() << std::endl;
        return;
    }
    startInProgress->held.append(
        {type, context.file, context.line, context.function, context.category, text});
}

// A part of the context that Qt left out stays out: an empty category would
// print as one, a stray ": " before the text.
const char* Part(const QByteArray& part) {
    return part.isNull() ? nullptr : part.constData();
}

void PassOn(const HeldMessage& message) {
    const QMessageLogger logger(Part(message.file), message.line, Part(message.function),
                                Part(message.category));
    const QByteArray text = message.text.toLocal8Bit();
    switch (message.type) {
    case QtDebugMsg:
        logger.debug("%s", text.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", text.constData());
        break;
    case QtWarningMsg:
        logger.warning("%s", text.constData());
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        logger.critical("%s", text.constData());
        break;
    }
}

} // namespace

QString NoDisplayMessage(const char* program) {
    const QString name = QString::fromLocal8Bit(program);
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString display = qEnvironmentVariable("DISPLAY");
    QString cause;
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) {
        cause = QStringLiteral("the Qt platform '%1' cannot start").arg(platform);
    } else if (display.isEmpty()) {
        cause = QStringLiteral("DISPLAY is not set");
    } else {
        cause = QStringLiteral("the X display '%1' does not answer").arg(display);
    }
    return QStringLiteral("%1: no display to show the panel on (%2). Start it in a desktop "
                          "session, under a virtual X server (xvfb-run -a %1, or ./run for "
                          "veldrin-sim), or headless with QT_QPA_PLATFORM=offscreen.")
        .arg(name, cause);
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const char* program) {
    Start start{program, {}};
    startInProgress = &start;
    const QtMessageHandler previous = qInstallMessageHandler(HoldOrEnd);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    startInProgress = nullptr;
    for (const HeldMessage& message : start.held) {
        PassOn(message);
    }
    return application;
}

} // namespace veldrin
