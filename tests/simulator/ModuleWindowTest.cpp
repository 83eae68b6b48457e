/*
 * Checks the window around the module's picture: when its status line changes, that its width
 * holds, when it appears beside the panel and what it offers to assistive technology. Each window
 * is built on a ModuleChanges made for the same module, and after a write the tests run
 * processEvents before they read the text. The window takes its time from display.counter, so a
 * test gets past a status period by moving that counter on instead of sleeping.
 */
#include "tests/module/DrivenModule.h"

#include "simulator/qt/ModuleChanges.h"
#include "simulator/qt/ModuleWindow.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QScreen>
#include <QTest>

using veldrin::sim::ModuleChanges;
using veldrin::sim::ModuleWindow;
using namespace veldrin::module::testing;

namespace {

// The module's counter, in microseconds, is the window's frame clock too:
// the status line's period, the longer of the window's two (the glass's is
// a frame of the offscreen screen's 60 Hz).
constexpr std::int64_t StatusPeriodUs = ModuleWindow::StatusPeriodNs / 1000;

// The division to microseconds drops any remainder, and the extra microsecond makes sure that the
// period has fully passed.
void WaitForTheStatusLine(DrivenModule& display) {
    display.counter.Set(display.counter.Now() + StatusPeriodUs + 1);
}

} // namespace

class ModuleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void StatusLineFollowsTheModuleAfterEachOperation();
    void ChangesWithinTheStatusLinesPeriodAreShownOnceItHasPassed();
    void LongTimingReportWrapsWithoutWideningTheWindow();
    void ShowsBesideThePanelOnlyOnceThePanelIsOnScreen();
    void AssistiveTechnologySeesAWindowAroundTheModulesText();
};

void ModuleWindowTest::StatusLineFollowsTheModuleAfterEachOperation() {
    // The order of these three locals matters: they are destroyed in reverse, so the window goes
    // before the changes and the counter it was given.
    DrivenModule display;
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes, display.counter);
    QCOMPARE(window.windowTitle(), QStringLiteral("HD44780 module (simulated)"));
    QCOMPARE(window.StatusText(),
             QStringLiteral("not initialised: dark blocks on line one, as at power-on | 8-bit "
                            "bus, 1 line, 5x8 dots | DDRAM address 0x00 | timing OK"));

    display.driver.InitializeDisplay();
    QCoreApplication::processEvents();
    // Line two starts at address 0x40, and the eleven characters of "Initialized" move it on to
    // 0x4B.
    QCOMPARE(window.StatusText(),
             QStringLiteral("8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK"));

    WaitForTheStatusLine(display);
    display.driver.MoveToLineTwo();
    QCoreApplication::processEvents();
    QVERIFY2(window.StatusText().contains("DDRAM address 0x40"), qPrintable(window.StatusText()));
}

void ModuleWindowTest::ChangesWithinTheStatusLinesPeriodAreShownOnceItHasPassed() {
    DrivenModule display;
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes, display.counter);
    display.driver.InitializeDisplay();
    QCoreApplication::processEvents();
    const QString initialized = window.StatusText();
    QVERIFY2(initialized.contains("DDRAM address 0x4B"), qPrintable(initialized));

    // Within the period of that drawing the status line waits.
    display.driver.MoveToLineTwo();
    QCoreApplication::processEvents();
    QCOMPARE(window.StatusText(), initialized);
    // A second change with another address: had either one been drawn, the text would no longer
    // equal the one kept from before.
    display.driver.ReturnHome();
    QCoreApplication::processEvents();
    QCOMPARE(window.StatusText(), initialized);

    // The next change after the period's end shows at once, with all of them.
    WaitForTheStatusLine(display);
    display.driver.MoveToLineTwo();
    QCoreApplication::processEvents();
    QVERIFY2(window.StatusText().contains("DDRAM address 0x40"), qPrintable(window.StatusText()));
}

void ModuleWindowTest::LongTimingReportWrapsWithoutWideningTheWindow() {
    DrivenModule display(veldrin::module::ModuleOptions{8});
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes, display.counter);
    display.driver.InitializeDisplay();
    QCoreApplication::processEvents();
    window.adjustSize();
    // The width with the short status text is the measure for the long one.
    const int width = window.width();

    WaitForTheStatusLine(display);
    display.driver.StrobeDelayUs = 1; // every instruction now lands while the last one runs
    display.driver.WriteInstruction(SetDdramAddress);
    // The first of the two writes finds the module idle and is taken. The second arrives while the
    // first is still running, which gives exactly one report and one lost write.
    display.driver.WriteInstruction(SetDdramAddress);
    QCoreApplication::processEvents();
    QVERIFY2(window.StatusText().contains("1 timing report, 1 write lost, last: "),
             qPrintable(window.StatusText()));
    // Without a second adjustSize the window would simply keep its old size, and the comparison
    // would hold whatever the text's length.
    window.adjustSize();
    QCOMPARE(window.width(), width);
}

void ModuleWindowTest::ShowsBesideThePanelOnlyOnceThePanelIsOnScreen() {
    DrivenModule display;
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes, display.counter);
    QWidget panel;
    panel.resize(474, 145);
    panel.move(100, 50);
    // Called while the panel is still hidden, so the window has to remember the request and stay
    // hidden itself, even after events have run.
    window.ShowBesidePanelOnceShown(panel);
    QCoreApplication::processEvents();
    QVERIFY(!window.isVisible());

    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The window may follow the panel some events later, so this polls until it is visible or the
    // time limit is reached.
    QTRY_VERIFY(window.isVisible());
    QVERIFY2(!window.frameGeometry().intersects(panel.frameGeometry()),
             "the module window covers the panel");
    QVERIFY(panel.screen()->availableGeometry().contains(window.frameGeometry()));
}

void ModuleWindowTest::AssistiveTechnologySeesAWindowAroundTheModulesText() {
    DrivenModule display;
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes, display.counter);
    display.driver.InitializeDisplay();
    QCoreApplication::processEvents();

    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("HD44780 module (simulated)"));

    // Among the window's children: the glass, read as its lines of text.
    QStringList texts;
    // The texts are collected from all children with that role, so the check does not depend on
    // the glass's place among them.
    for (int i = 0; i < frame->childCount(); ++i) {
        if (frame->child(i)->role() == QAccessible::StaticText) {
            texts << frame->child(i)->text(QAccessible::Name);
        }
    }
    QVERIFY2(texts.contains(QStringLiteral("LCD             \nInitialized     ")),
             qPrintable(texts.join(QStringLiteral(" | "))));
}

QTEST_MAIN(ModuleWindowTest)
#include "ModuleWindowTest.moc"
