// SIGTERM, SIGINT and SIGHUP close the panel as its close button does: the
// unload parks the port lines and the run ends with status 0, also when the
// signal comes in the middle of a display operation, during the load or
// before the event loop runs; under an error box it closes the box. Real
// signals, raised in this process.
#include "tests/panel/PanelFixture.h"

#include "panel/qt/RunPanel.h"
#include "panel/qt/SignalCloser.h"
#include "platform/linux/ClosingSignals.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <stdexcept>

using namespace veldrin;
using namespace veldrin::testing;

namespace {

// Runs `step` once the event loop is running. The signal's close comes through
// the event loop after the step, so the run that it fails to end ends later
// with status 99; a run that passes never waits for that.
void WhenRunning(QObject* context, std::function<void()> step) {
    QTimer::singleShot(0, context, std::move(step));
    QTimer::singleShot(10'000, context, [] { QCoreApplication::exit(99); });
}

void Counted(int) {}

} // namespace

class SignalCloserTest : public QObject {
    Q_OBJECT

private slots:
    void EachSignalClosesThePanelAsItsCloseButtonDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void EachSignalClosesThePanelAsItsCloseButtonDoes() {
        QFETCH(int, signal);
        PanelUnderTest panel;
        ClosingSignals closingSignals;
        const SignalCloser closer(closingSignals, panel.window);
        QObject context;
        Transcript parking;
        WhenRunning(&context, [&] {
            parking = panel.Expect();
            std::raise(signal);
        });

        QCOMPARE(RunPanel(panel.window), 0);
        QCOMPARE(panel.port.Writes(), parking.ParkPort().Writes());
        QVERIFY(!panel.window.isVisible());
        QVERIFY(panel.reported.isEmpty());
    }

    void SignalDuringAnOperationEndsItAfterTheByteItWrites() {
        PanelUnderTest panel;
        ClosingSignals closingSignals;
        const SignalCloser closer(closingSignals, panel.window);
        QObject context;
        Transcript expected;
        WhenRunning(&context, [&] {
            expected = panel.Expect();
            panel.port.FailWith([](std::size_t made) {
                if (made == 10) {
                    std::raise(SIGTERM);
                }
            });
            QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("Initialize")),
                              Qt::LeftButton);
        });

        QCOMPARE(RunPanel(panel.window), 0);
        // The signal came before the third instruction's byte went out: that
        // byte stands on the bus, its strobe never begins, and the lines are
        // parked once E has stayed low for the strobe's first wait.
        expected.Control(ControlPark)
            .Wait(Transcript::PowerUpUs)
            .Control(ControlInstructionRest)
            .Wait(Transcript::PowerUpUs)
            .Instruction(0x38)
            .Instruction(0x0E)
            .Data(0x06)
            .Wait(Transcript::StrobeUs)
            .ParkPort();
        QCOMPARE(panel.port.Writes(), expected.Writes());
        QVERIFY(!panel.window.isVisible());
    }

    void SignalBeforeTheLoadEndsTheRunUnshownWithNothingWritten() {
        PanelUnderTest panel;
        ClosingSignals closingSignals;
        const SignalCloser closer(closingSignals, panel.window);
        QObject context;
        WhenRunning(&context, [] {}); // reached only if the loop wrongly ran
        std::raise(SIGHUP);

        QCOMPARE(RunPanel(panel.window), 0);
        QVERIFY(panel.port.Writes().empty());
        QVERIFY(!panel.window.testAttribute(Qt::WA_WState_ExplicitShowHide));
    }

    void SignalUnderAFailedLoadsErrorBoxClosesItAndTheRunEndsWithStatusOne() {
        TestRig rig;
        rig.port.FailWith([](std::size_t) {
            throw std::runtime_error("Cannot open /dev/parport0: No such file or directory.");
        });
        bool boxClosed = false;
        frmMain window(rig.port, rig.counter, {rig.Clock(), rig.Windows1252()},
                       [&boxClosed](const QString& message) {
                           QTimer::singleShot(100, [] { std::raise(SIGTERM); });
                           QMessageBox::critical(nullptr, QStringLiteral("Veldrin"), message);
                           boxClosed = true;
                       });
        ClosingSignals closingSignals;
        const SignalCloser closer(closingSignals, window);
        // Ends a box that the signal failed to close, so the fault shows as a
        // failure instead of a hang.
        QTimer::singleShot(10'000, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });

        QCOMPARE(RunPanel(window), 1);
        QVERIFY(boxClosed);
        QVERIFY(closingSignals.Arrived());
    }

    void IgnoredSignalStaysIgnoredAndTheHandlersStayUntilTheEnd() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction counted {};
        counted.sa_handler = Counted;
        struct sigaction savedHup {};
        struct sigaction savedTerm {};
        sigaction(SIGHUP, &ignore, &savedHup);
        sigaction(SIGTERM, &counted, &savedTerm);
        struct sigaction taken {};
        {
            const ClosingSignals closingSignals;
            struct sigaction hup {};
            sigaction(SIGHUP, nullptr, &hup);
            QVERIFY(hup.sa_handler == SIG_IGN);
            sigaction(SIGTERM, nullptr, &taken);
            QVERIFY(taken.sa_handler != Counted);
            QVERIFY_THROWS_EXCEPTION(std::logic_error, ClosingSignals());
        }
        // A second signal while the program ends must not find the default
        // action back: it would end the process before the port's release.
        struct sigaction term {};
        sigaction(SIGTERM, nullptr, &term);
        QVERIFY(term.sa_handler == taken.sa_handler);
        std::raise(SIGTERM);
        sigaction(SIGHUP, &savedHup, nullptr);
        sigaction(SIGTERM, &savedTerm, nullptr);
    }
};

QTEST_MAIN(SignalCloserTest)
#include "SignalCloserTest.moc"
