// SIGTERM, SIGINT and SIGHUP close the panel as its close button does: the
// unload parks the port lines and the run ends with status 0, also when the
// signal comes in the middle of a display operation or before the event loop
// runs. Real signals, raised in this process.
#include "tests/panel/PanelFixture.h"

#include "panel/qt/RunPanel.h"
#include "panel/qt/SignalCloser.h"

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
        const SignalCloser closer(panel.window);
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

    void SignalDuringAnOperationTakesEffectAfterIt() {
        PanelUnderTest panel;
        const SignalCloser closer(panel.window);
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
        // The whole initialisation, then the parking.
        QCOMPARE(panel.port.Writes(), expected.InitializeDisplay().ParkPort().Writes());
    }

    void SignalBeforeTheEventLoopClosesThePanelOnceItRuns() {
        PanelUnderTest panel;
        const SignalCloser closer(panel.window);
        QObject context;
        WhenRunning(&context, [] {});
        std::raise(SIGHUP);

        QCOMPARE(RunPanel(panel.window), 0);
        Transcript expected;
        QCOMPARE(panel.port.Writes(), expected.InitializeDisplay().ParkPort().Writes());
    }

    void IgnoredSignalStaysIgnoredAndHandlersComeBack() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction counted {};
        counted.sa_handler = Counted;
        struct sigaction savedHup {};
        struct sigaction savedTerm {};
        sigaction(SIGHUP, &ignore, &savedHup);
        sigaction(SIGTERM, &counted, &savedTerm);
        {
            PanelUnderTest panel;
            const SignalCloser closer(panel.window);
            struct sigaction hup {};
            sigaction(SIGHUP, nullptr, &hup);
            QVERIFY(hup.sa_handler == SIG_IGN);
            struct sigaction term {};
            sigaction(SIGTERM, nullptr, &term);
            QVERIFY(term.sa_handler != Counted);
            QVERIFY_THROWS_EXCEPTION(std::logic_error, SignalCloser(panel.window));
        }
        struct sigaction term {};
        sigaction(SIGTERM, nullptr, &term);
        QVERIFY(term.sa_handler == Counted);
        sigaction(SIGHUP, &savedHup, nullptr);
        sigaction(SIGTERM, &savedTerm, nullptr);
    }
};

QTEST_MAIN(SignalCloserTest)
#include "SignalCloserTest.moc"
