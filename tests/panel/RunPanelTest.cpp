// The program's run: load hidden, show centred, end with the panel's closing,
// and end early, unshown or with status 1, after an error.
#include "tests/panel/PanelFixture.h"

#include "panel/qt/RunPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace veldrin;
using namespace veldrin::testing;

namespace {

// Runs `step` once the event loop is running. A second posting ends a loop
// that should already have ended with status 99, so a fault shows as a
// failure instead of a hang. The context object drops both postings if the
// loop never ran them.
void WhenRunning(QObject* context, std::function<void()> step) {
    QTimer::singleShot(0, context, [context, step = std::move(step)] {
        step();
        QTimer::singleShot(0, context, [] { QCoreApplication::exit(99); });
    });
}

} // namespace

class RunPanelTest : public QObject {
    Q_OBJECT

private slots:
    void PortFailingAtTheFirstWriteEndsTheLoadUnshown() {
        PanelUnderTest panel;
        panel.port.FailWith([](std::size_t) {
            throw std::runtime_error("Cannot open /dev/parport0: No such file or directory. "
                                     "Load the parport_pc and ppdev modules.");
        });
        QObject context;
        WhenRunning(&context, [] {}); // reached only if the loop wrongly ran

        const int status = RunPanel(panel.window);

        QCOMPARE(status, 1);
        QVERIFY(panel.window.Failed());
        QVERIFY(!panel.window.isVisible());
        QVERIFY(!panel.window.testAttribute(Qt::WA_WState_ExplicitShowHide));
        QCOMPARE(panel.reported.size(), 1);
        QVERIFY2(panel.reported.first().contains(QStringLiteral("/dev/parport0")),
                 qPrintable(panel.reported.first()));
        QVERIFY(panel.port.Writes().empty());
    }

    void PanelShowsCentredAfterTheLoadAndItsClosingEndsTheRun() {
        PanelUnderTest panel;
        // A simulated module's window stays open: the panel's closing must
        // still end the run.
        QWidget otherWindow;
        otherWindow.show();
        QObject context;
        std::vector<PortWrite> writesWhenShown;
        std::int64_t tickWhenShown = 0;
        Transcript parking;
        QRect shownAt;
        QString focused;
        bool visible = false;
        WhenRunning(&context, [&] {
            visible = panel.window.isVisible();
            writesWhenShown = panel.port.Writes();
            tickWhenShown = panel.counter.Now();
            shownAt = panel.window.geometry();
            focused = panel.window.focusWidget()->objectName();
            parking = panel.Expect();
            panel.window.close();
        });

        const int status = RunPanel(panel.window);

        QCOMPARE(status, 0);
        QVERIFY(visible);
        // The whole initialisation ran before the window was shown.
        Transcript initialisation;
        initialisation.InitializeDisplay();
        QCOMPARE(writesWhenShown, initialisation.Writes());
        QCOMPARE(tickWhenShown, initialisation.EndTick());
        const QRect screen = panel.window.screen()->availableGeometry();
        // Centred to the pixel: halving an odd difference may round either way.
        const QPoint offCentre = shownAt.center() - screen.center();
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(shownAt.size(), QSize(474, 145));
        QCOMPARE(focused, QStringLiteral("Initialize"));
        QCOMPARE(panel.port.Writes(), parking.ParkPort().Writes());
        QVERIFY(otherWindow.isVisible());
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    }

    void ErrorInAHandlerEndsTheRunWithStatusOneAndNoParking() {
        PanelUnderTest panel;
        QObject context;
        WhenRunning(&context, [&] {
            panel.port.Clear();
            panel.port.FailWith([](std::size_t made) {
                if (made >= 3) {
                    throw std::runtime_error("Cannot write /dev/parport0.");
                }
            });
            QTest::mouseClick(panel.window.findChild<QPushButton*>(QStringLiteral("Clear")),
                              Qt::LeftButton);
        });

        const int status = RunPanel(panel.window);

        QCOMPARE(status, 1);
        QCOMPARE(panel.reported.size(), 1);
        QCOMPARE(panel.port.Writes().size(), std::size_t{3});
        panel.window.close();
        QCOMPARE(panel.port.Writes().size(), std::size_t{3});
    }
};

QTEST_MAIN(RunPanelTest)
#include "RunPanelTest.moc"
