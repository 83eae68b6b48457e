#include "tests/sim/DrivenModule.h"

#include "simulator/ModuleChanges.h"
#include "simulator/ModuleWindow.h"

#include <QCoreApplication>
#include <QTest>

using veldrin::sim::ModuleChanges;
using veldrin::sim::ModuleWindow;
using namespace veldrin::sim::testing;

class ModuleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void StatusLineFollowsTheModuleAfterEachOperation();
    void LongTimingReportWrapsWithoutWideningTheWindow();
    void ShowsBelowThePanelOnlyOnceThePanelIsShown();
};

void ModuleWindowTest::StatusLineFollowsTheModuleAfterEachOperation() {
    DrivenModule display;
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes);
    QCOMPARE(window.windowTitle(), QStringLiteral("HD44780 module (simulated)"));
    QCOMPARE(window.StatusText(),
             QStringLiteral("8-bit bus, 1 line, 5x8 dots | DDRAM address 0x00 | timing OK"));

    display.driver.InitializeDisplay();
    QCoreApplication::processEvents();
    QCOMPARE(window.StatusText(),
             QStringLiteral("8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK"));

    display.driver.MoveToLineTwo();
    QCoreApplication::processEvents();
    QVERIFY2(window.StatusText().contains("DDRAM address 0x40"), qPrintable(window.StatusText()));
}

void ModuleWindowTest::LongTimingReportWrapsWithoutWideningTheWindow() {
    DrivenModule display(veldrin::sim::ModuleOptions{8});
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes);
    display.driver.InitializeDisplay();
    QCoreApplication::processEvents();
    window.adjustSize();
    const int width = window.width();

    display.driver.StrobeDelayUs = 1; // every instruction now lands while the last one runs
    display.driver.WriteInstruction(SetDdramAddress);
    display.driver.WriteInstruction(SetDdramAddress);
    QCoreApplication::processEvents();
    QVERIFY2(window.StatusText().contains("timing violation"), qPrintable(window.StatusText()));
    window.adjustSize();
    QCOMPARE(window.width(), width);
}

void ModuleWindowTest::ShowsBelowThePanelOnlyOnceThePanelIsShown() {
    DrivenModule display;
    ModuleChanges changes(display.module);
    ModuleWindow window(display.module, changes);
    QWidget panel;
    panel.resize(474, 145);
    panel.move(100, 50);
    window.ShowBelowOnFirstShow(panel);
    QVERIFY(!window.isVisible());

    panel.show();
    QVERIFY(window.isVisible());
    QVERIFY2(window.frameGeometry().top() > panel.frameGeometry().bottom(),
             "the module window covers the panel");
}

QTEST_MAIN(ModuleWindowTest)
#include "ModuleWindowTest.moc"
