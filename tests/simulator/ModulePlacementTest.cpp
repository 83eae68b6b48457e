// Where the module's window opens beside the panel, and where it opens when
// it serves other programs: frames only, no window.
#include "simulator/qt/ModulePlacement.h"
#include "simulator/core/FramePlacement.h"

#include <QTest>

using veldrin::sim::ModuleFramePosition;

class ModulePlacementTest : public QObject {
    Q_OBJECT

private slots:
    void OpensBesideThePanelCoveringNoPartOfIt_data();
    void OpensBesideThePanelCoveringNoPartOfIt();
    void ServingOpensClearOfTheScreensMiddle_data();
    void ServingOpensClearOfTheScreensMiddle();
};

void ModulePlacementTest::OpensBesideThePanelCoveringNoPartOfIt_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("clear"); // wholly on the screen, none of the panel covered

    // Frames as a window manager draws them: a 476x170 panel frame and a
    // 505x215 module frame; the windows keep 32 pixels apart.
    const QRect screen(0, 0, 1280, 1024);
    // clang-format off
    QTest::newRow("below, centred under the panel")
        << screen << QRect(402, 427, 476, 170) << QPoint(388, 629) << true;
    QTest::newRow("below, kept off the screen's left edge")
        << screen << QRect(0, 100, 476, 170) << QPoint(0, 302) << true;
    QTest::newRow("below, kept off the screen's right edge")
        << screen << QRect(790, 100, 476, 170) << QPoint(775, 302) << true;
    QTest::newRow("no room below: right of it, centred beside it")
        << screen << QRect(100, 800, 476, 170) << QPoint(608, 778) << true;
    QTest::newRow("no room below or right: left of it")
        << screen << QRect(700, 800, 476, 170) << QPoint(163, 778) << true;
    QTest::newRow("a panel as wide as the screen at its foot: above it")
        << screen << QRect(0, 800, 1280, 170) << QPoint(387, 553) << true;
    QTest::newRow("second screen under a top bar: above, below the bar")
        << QRect(1280, 28, 1024, 740) << QRect(1554, 500, 476, 170) << QPoint(1540, 253) << true;
    QTest::newRow("screen too small for both: on it, covering the least of the panel")
        << QRect(0, 0, 800, 300) << QRect(162, 65, 476, 170) << QPoint(295, 43) << false;
    // clang-format on
}

void ModulePlacementTest::OpensBesideThePanelCoveringNoPartOfIt() {
    QFETCH(QRect, available);
    QFETCH(QRect, panel);
    QFETCH(QPoint, expected);
    QFETCH(bool, clear);
    const QSize module(505, 215);

    const QPoint topLeft = ModuleFramePosition(panel, module, available);
    QCOMPARE(topLeft, expected);
    const QRect frame(topLeft, module);
    QCOMPARE(available.contains(frame), true);
    QCOMPARE(frame.intersects(panel), !clear);
}

// A program's window opens in the middle of the screen, where no window
// manager places it otherwise; the serving module window keeps clear of one
// of the panel's size there.
void ModulePlacementTest::ServingOpensClearOfTheScreensMiddle_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("clear");

    // clang-format off
    QTest::newRow("below the middle")
        << QRect(0, 0, 1280, 1024) << QPoint(388, 629) << true;
    QTest::newRow("a screen under a top bar: below the middle of what is left")
        << QRect(0, 28, 1024, 740) << QPoint(260, 515) << true;
    QTest::newRow("too small for both: the least of the middle covered")
        << QRect(0, 0, 800, 300) << QPoint(295, 43) << false;
    // clang-format on
}

void ModulePlacementTest::ServingOpensClearOfTheScreensMiddle() {
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QFETCH(bool, clear);
    const QSize panel(476, 170);
    const QSize module(505, 215);

    const veldrin::sim::FramePoint place = veldrin::sim::ServedModuleFramePlace(
        panel.width(), panel.height(), {0, 0, module.width(), module.height()},
        {available.x(), available.y(), available.width(), available.height()});
    QCOMPARE(QPoint(place.x, place.y), expected);
    const QRect frame(QPoint(place.x, place.y), module);
    const QRect middle(available.center() - QPoint(panel.width(), panel.height()) / 2, panel);
    QCOMPARE(available.contains(frame), true);
    QCOMPARE(frame.intersects(middle), !clear);
}

QTEST_MAIN(ModulePlacementTest)
#include "ModulePlacementTest.moc"
