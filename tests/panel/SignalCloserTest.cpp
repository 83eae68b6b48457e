// A closing signal closes the panel as its close button does: the unload
// parks the port lines and the run ends with status 0, also when the signal
// comes in the middle of a display operation, during the load or before the
// event loop runs; under an error box it closes the box. The signals come
// through a pipe that the test writes as the handler writes its socket.
#include "tests/panel/PanelFixture.h"

#include "panel/qt/RunPanel.h"
#include "panel/qt/SignalCloser.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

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

// The closing signals as a program's handler delivers them: Arrive raises the
// flag and writes a signal's number to a non-blocking pipe, whose reading end
// is the feed's descriptor.
class SignalPipe {
public:
    SignalPipe() {
        if (::pipe2(ends_.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "Cannot make the test's pipe");
        }
    }
    ~SignalPipe() {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    void Arrive() {
        arrived_.store(true);
        const char number = SIGTERM;
        static_cast<void>(::write(ends_[1], &number, 1));
    }

    [[nodiscard]] ClosingSignalFeed Feed() {
        return {ends_[0], [this] { return arrived_.load(); },
                [this] {
                    char numbers[16];
                    while (::read(ends_[0], numbers, sizeof numbers) > 0) {
                    }
                }};
    }

    [[nodiscard]] bool Arrived() const { return arrived_.load(); }
    // Something waits on the descriptor: the closer did not take it.
    [[nodiscard]] bool Waiting() const {
        pollfd reading{ends_[0], POLLIN, 0};
        return ::poll(&reading, 1, 0) == 1;
    }

private:
    std::array<int, 2> ends_{-1, -1}; // [0] read by the closer, [1] written by Arrive
    std::atomic<bool> arrived_{false};
};

} // namespace

class SignalCloserTest : public QObject {
    Q_OBJECT

private slots:
    void SignalClosesThePanelAsItsCloseButtonDoes() {
        PanelUnderTest panel;
        SignalPipe closing;
        const SignalCloser closer(closing.Feed(), panel.window);
        QObject context;
        Transcript parking;
        WhenRunning(&context, [&] {
            parking = panel.Expect();
            closing.Arrive();
        });

        QCOMPARE(RunPanel(panel.window), 0);
        QCOMPARE(panel.port.Writes(), parking.ParkPort().Writes());
        QVERIFY(!panel.window.isVisible());
        QVERIFY(panel.reported.isEmpty());
        QVERIFY(!closing.Waiting());
    }

    void SignalDuringAnOperationEndsItAfterTheByteItWrites() {
        PanelUnderTest panel;
        SignalPipe closing;
        const SignalCloser closer(closing.Feed(), panel.window);
        QObject context;
        Transcript expected;
        WhenRunning(&context, [&] {
            expected = panel.Expect();
            panel.port.FailWith([&closing](std::size_t made) {
                if (made == 10) {
                    closing.Arrive();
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
        SignalPipe closing;
        const SignalCloser closer(closing.Feed(), panel.window);
        QObject context;
        WhenRunning(&context, [] {}); // reached only if the loop wrongly ran
        closing.Arrive();

        QCOMPARE(RunPanel(panel.window), 0);
        QVERIFY(panel.port.Writes().empty());
        QVERIFY(!panel.window.testAttribute(Qt::WA_WState_ExplicitShowHide));
    }

    void SignalUnderAFailedLoadsErrorBoxClosesItAndTheRunEndsWithStatusOne() {
        TestRig rig;
        rig.port.FailWith([](std::size_t) {
            throw std::runtime_error("Cannot open /dev/parport0: No such file or directory.");
        });
        SignalPipe closing;
        bool boxClosed = false;
        frmMain window(rig.port, rig.counter, {rig.Clock(), rig.Windows1252()},
                       [&boxClosed, &closing](const QString& message) {
                           QTimer::singleShot(100, [&closing] { closing.Arrive(); });
                           QMessageBox::critical(nullptr, QStringLiteral("Veldrin"), message);
                           boxClosed = true;
                       });
        const SignalCloser closer(closing.Feed(), window);
        // Ends a box that the signal failed to close, so the fault shows as a
        // failure instead of a hang.
        QTimer::singleShot(10'000, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });

        QCOMPARE(RunPanel(window), 1);
        QVERIFY(boxClosed);
        QVERIFY(closing.Arrived());
    }

    void FeedWithoutAPartIsRefused_data() {
        QTest::addColumn<bool>("descriptor");
        QTest::addColumn<bool>("arrived");
        QTest::addColumn<bool>("take");
        QTest::newRow("no descriptor") << false << true << true;
        QTest::newRow("no flag") << true << false << true;
        QTest::newRow("no take") << true << true << false;
    }
    void FeedWithoutAPartIsRefused() {
        QFETCH(bool, descriptor);
        QFETCH(bool, arrived);
        QFETCH(bool, take);
        PanelUnderTest panel;
        SignalPipe closing;
        ClosingSignalFeed feed = closing.Feed();
        if (!descriptor) {
            feed.descriptor = -1;
        }
        if (!arrived) {
            feed.arrived = {};
        }
        if (!take) {
            feed.take = {};
        }
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SignalCloser(feed, panel.window));
    }
};

QTEST_MAIN(SignalCloserTest)
#include "SignalCloserTest.moc"
