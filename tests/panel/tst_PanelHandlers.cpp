// What each handler writes to the port: the load, the six buttons, closing,
// keys that must run nothing, and the end of the program after an error.
#include "tests/panel/PanelFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <functional>
#include <stdexcept>

using namespace veldrin;
using namespace veldrin::testing;

using DriverOperation = std::function<void(DisplayDriver&)>;
// Lets a row carry an operation as a column value, either a pointer to a driver method or a
// lambda.
Q_DECLARE_METATYPE(DriverOperation)

namespace {

const QString LoadText = QStringLiteral("Send this data.");

// Joins the traces of consecutive operations in the order given, so an expected trace can be built
// from one list per operation.
QStringList Concatenated(std::initializer_list<QStringList> parts) {
    QStringList all;
    for (const auto& part : parts) {
        all += part;
    }
    return all;
}

// A port that works for `writes` more writes and then fails.
void FailAfter(RecordingPortWriter& port, std::size_t writes) {
    // The hook gets the number of writes already made. With a limit of 6 it lets 0 to 5 pass and
    // throws at 6, so the record ends with exactly 6 entries. The count refers to the port's
    // current record, so writes made before the call would use up part of the allowance.
    port.FailWith([writes](std::size_t made) {
        if (made >= writes) {
            throw std::runtime_error("Cannot write /dev/parport0: the port went away. "
                                     "Check that the module is still connected.");
        }
    });
}

} // namespace

class PanelHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void LoadPreparesTheDriverFillsTheBoxAndInitialisesTheDisplay() {
        PanelUnderTest panel;
        // Form_Load is called directly because its own writes are what the test examines.
        panel.window.Form_Load();

        const DisplayDriver& driver = panel.window.Driver();
        QCOMPARE(driver.CounterFrequency, CounterFrequency);
        QCOMPARE(driver.StrobeDelayUs, std::int16_t{40});
        QCOMPARE(driver.SettleDelayUs, std::int16_t{1640});
        QCOMPARE(driver.PowerUpDelayUs, 25000);
        QCOMPARE(panel.Find<QLineEdit>(QStringLiteral("Text1"))->text(), LoadText);

        // The load writes no port itself: all its writes are the initialisation's.
        QCOMPARE(Trace(panel.port.Writes(), Ticks::Shown),
                 Trace(ReferenceDriver().initialisation, Ticks::Shown));
        // The first byte is also compared with a literal. The comparison with the reference runs
        // the same driver code on both sides and could not notice a wrong value common to both.
        QCOMPARE(Trace({panel.port.Writes().front()}), QStringList{"control 0x0B"});
        QVERIFY(panel.reported.isEmpty());
    }

    // Each row checks a button twice: its whole trace, ticks included, against the same operation
    // run on a reference driver, and its first writes against fixed values that do not depend on
    // the driver.
    void EachButtonMakesExactlyItsOperationsWrites_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<DriverOperation>("operation");
        QTest::addColumn<QStringList>("opening");

        // clang-format off
        QTest::newRow("Initialize LCD") << "Initialize" << DriverOperation(&DisplayDriver::InitializeDisplay) << QStringList{"control 0x0B", "control 0x0F", "data 0x38"};
        // Send is more than one driver operation: the box's text becomes the pending text, the
        // display is cleared, and then the text is written. The lambda repeats that order with the
        // text the load left in the box.
        QTest::newRow("Send LCD Data")  << "Send"       << DriverOperation([](DisplayDriver& driver) {
                                                               driver.PendingText = U"Send this data.";
                                                               driver.ClearDisplay();
                                                               driver.WriteText();
                                                           })                                            << InstructionWrites(0x01);
        QTest::newRow("New Line")       << "NewLine"    << DriverOperation(&DisplayDriver::MoveToLineTwo)     << InstructionWrites(0xC0);
        QTest::newRow("Clear LCD")      << "Clear"      << DriverOperation(&DisplayDriver::ClearDisplay)      << InstructionWrites(0x01);
        QTest::newRow("Home LCD")       << "Home"       << DriverOperation(&DisplayDriver::ReturnHome)        << InstructionWrites(0x02);
        QTest::newRow("Display Time")   << "TimeDate"   << DriverOperation(&DisplayDriver::ShowTimeAndDate)   << InstructionWrites(0x01);
        // clang-format on
    }

    void EachButtonMakesExactlyItsOperationsWrites() {
        QFETCH(QString, button);
        QFETCH(DriverOperation, operation);
        QFETCH(QStringList, opening);

        PanelUnderTest panel;
        panel.Load();
        panel.window.show();

        // The clock may pass a second between readings: the panel's writes
        // must equal one of two runs made just before and just after it.
        ReferenceDriver before;
        // The order of the three runs matters. The click must lie between the two reference runs,
        // so that a second passing during the test leaves at least one of them showing the same
        // time as the panel.
        operation(before.driver);
        QTest::mouseClick(panel.Find<QPushButton>(button), Qt::LeftButton);
        ReferenceDriver after;
        operation(after.driver);

        const QStringList seen = Trace(panel.port.Writes(), Ticks::Shown);
        const QStringList expected = Trace(before.port.Writes(), Ticks::Shown);
        // A match with the later run passes without more ado. Otherwise the earlier run decides,
        // and QCOMPARE reports where the two traces differ.
        if (seen != Trace(after.port.Writes(), Ticks::Shown)) {
            QCOMPARE(seen, expected);
        }
        // Only the first entries are compared, as many as the row lists, and without ticks.
        QCOMPARE(Trace(panel.port.Writes()).mid(0, opening.size()), opening);
        QCOMPARE(panel.Find<QLineEdit>(QStringLiteral("Text1"))->text(), LoadText);
        QVERIFY(panel.reported.isEmpty());
    }

    // A null text means that the box keeps what the load put there, while an empty but non-null
    // one empties it. The bytes are what one click must send after the clear instruction.
    void SendClearsThenWritesTheBoxFromLineOneStart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("newLineFirst");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QByteArray>("bytes");

        const QString full = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
        QTest::newRow("right after start")
            << QString() << false << 1 << QByteArray("Send this data.");
        // QString("") is empty but not null, so the box really is emptied. QString() here would
        // leave the load's text in place. The click must then send the clear instruction alone.
        QTest::newRow("empty box") << QString("") << false << 1 << QByteArray();
        QTest::newRow("32 characters") << full << false << 1 << full.toLatin1();
        QTest::newRow("twice in a row") << QString() << false << 2 << QByteArray("Send this data.");
        QTest::newRow("after New Line") << QString() << true << 1 << QByteArray("Send this data.");
        // Five letters give five bytes, where UTF-8 would give seven. The byte literal is split
        // before the e, which would otherwise be read as part of the hex escape.
        QTest::newRow("Latin-1 letters as single bytes") << QString::fromUtf8("Grüße") << false << 1
                                                         << QByteArray("Gr\xFC\xDF"
                                                                       "e");
        // The character is two UTF-16 units but gives a single question mark. Converting unit by
        // unit would put two on the display and shift the b by one place.
        QTest::newRow("character outside the BMP as one byte")
            << QString::fromUcs4(U"a\U0001F600b") << false << 1 << QByteArray("a?b");
    }

    void SendClearsThenWritesTheBoxFromLineOneStart() {
        QFETCH(QString, text);
        QFETCH(bool, newLineFirst);
        QFETCH(int, clicks);
        QFETCH(QByteArray, bytes);

        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        auto* box = panel.Find<QLineEdit>(QStringLiteral("Text1"));
        if (!text.isNull()) {
            box->setText(text);
        }
        const QString shown = box->text();
        if (newLineFirst) {
            QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("NewLine")), Qt::LeftButton);
            // Drops New Line's writes, so the record holds only what Send does. Send must still
            // begin with its clear, whatever line the cursor was on.
            panel.port.Clear();
        }

        QStringList expected;
        for (int click = 0; click < clicks; ++click) {
            QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("Send")), Qt::LeftButton);
            // A second click repeats the clear and the whole text. Text left pending from the
            // first click and sent again would show as extra characters here.
            expected += Concatenated({InstructionWrites(0x01), CharacterWrites(bytes)});
        }

        QCOMPARE(Trace(panel.port.Writes()), expected);
        QCOMPARE(box->text(), shown);
        // The pending text keeps the characters as the box has them. Even where the port received
        // a question mark, the driver still holds the original character.
        QCOMPARE(panel.window.Driver().PendingText, shown.toStdU32String());
    }

    // These keys are the ones by which a window would commonly press a default button or dismiss
    // itself; the panel must do neither.
    void EnterAndEscapeInTheBoxRunNothing_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter") << Qt::Key_Enter;
        QTest::newRow("Escape") << Qt::Key_Escape;
    }

    void EnterAndEscapeInTheBoxRunNothing() {
        QFETCH(Qt::Key, key);
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        auto* box = panel.Find<QLineEdit>(QStringLiteral("Text1"));
        box->setFocus();
        // The spy has to exist before the key is sent, since it records only signals emitted after
        // its creation.
        QSignalSpy closed(&panel.window, &frmMain::Closed);

        QTest::keyClick(box, key);

        QCOMPARE(Trace(panel.port.Writes()), QStringList());
        QCOMPARE(box->text(), LoadText);
        QVERIFY(panel.window.isVisible());
        QCOMPARE(closed.count(), 0);
    }

    // Relies on the focus that the window has when first shown: the Initialize button holds it,
    // not the text box, where a space would be typed as text.
    void SpaceOnTheFirstFocusRunsInitialize() {
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        ReferenceDriver reference;
        reference.driver.InitializeDisplay();

        QTest::keyClick(panel.window.focusWidget(), Qt::Key_Space);

        QCOMPARE(Trace(panel.port.Writes(), Ticks::Shown),
                 Trace(reference.port.Writes(), Ticks::Shown));
    }

    // The rows vary both what ran before and the route of the closing, since neither may change
    // the two parking writes.
    void ClosingParksThePortWithTwoWritesWhateverCameBefore_data() {
        QTest::addColumn<QString>("clickedBefore");
        QTest::addColumn<bool>("throughTheWindowSystem");
        QTest::newRow("nothing clicked") << QString() << false;
        QTest::newRow("nothing clicked, closed by the window system") << QString() << true;
        QTest::newRow("after Send") << QString("Send") << false;
        QTest::newRow("after Display Time") << QString("TimeDate") << true;
        QTest::newRow("after Initialize") << QString("Initialize") << false;
    }

    void ClosingParksThePortWithTwoWritesWhateverCameBefore() {
        QFETCH(QString, clickedBefore);
        QFETCH(bool, throughTheWindowSystem);
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        if (!clickedBefore.isEmpty()) {
            QTest::mouseClick(panel.Find<QPushButton>(clickedBefore), Qt::LeftButton);
        }
        // Removes the writes of the click before closing, so that the comparison below sees the
        // parking alone.
        panel.port.Clear();
        QSignalSpy closed(&panel.window, &frmMain::Closed);

        if (throughTheWindowSystem) {
            // The window handle exists because the window has been shown. Closing through it sends
            // the widget a close event from the window system's side, while the other branch calls
            // the widget directly. Both routes must end in the same unload.
            QVERIFY(panel.window.windowHandle()->close());
        } else {
            QVERIFY(panel.window.close());
        }

        // The order is part of the check: the data lines go to zero first, and the control lines
        // take their resting value last.
        QCOMPARE(Trace(panel.port.Writes()), QStringList({"data 0x00", "control 0x0B"}));
        QVERIFY(!panel.window.isVisible());
        // A count of exactly one also shows that the unload does not run twice for one closing.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!panel.window.Failed());
    }

    // The number is how many writes succeed before the error: 0 fails at the operation's very
    // first write. An error of unknown kind is one that does not derive from std::exception.
    void ErrorInAnOperationEndsTheRunWithItsMessageAndParksNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("writesBeforeFailure");
        QTest::addColumn<bool>("unknownKind");
        QTest::addColumn<QString>("message");

        const QString portMessage = QStringLiteral("Cannot write /dev/parport0");
        QTest::newRow("port fails in Send's text") << "Send" << 6 << false << portMessage;
        QTest::newRow("port fails in Initialize's power-up")
            << "Initialize" << 1 << false << portMessage;
        QTest::newRow("port fails in Display Time") << "TimeDate" << 10 << false << portMessage;
        QTest::newRow("port fails at Home's first write") << "Home" << 0 << false << portMessage;
        // A thrown int carries no message of its own, so the panel has to supply the wording that
        // this row looks for.
        QTest::newRow("error of unknown kind") << "Clear" << 2 << true << QString("unknown kind");
    }

    void ErrorInAnOperationEndsTheRunWithItsMessageAndParksNothing() {
        QFETCH(QString, button);
        QFETCH(int, writesBeforeFailure);
        QFETCH(bool, unknownKind);
        QFETCH(QString, message);

        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        const auto limit = static_cast<std::size_t>(writesBeforeFailure);
        if (unknownKind) {
            panel.port.FailWith([limit](std::size_t made) {
                if (made >= limit) {
                    throw 42;
                }
            });
        } else {
            FailAfter(panel.port, limit);
        }

        QTest::mouseClick(panel.Find<QPushButton>(button), Qt::LeftButton);

        // The exact count works because Load leaves the port's record empty, so the writes counted
        // are the operation's own.
        QCOMPARE(panel.port.Writes().size(), limit); // the operation's rest did not run
        QCOMPARE(panel.reported.size(), 1);
        QVERIFY2(panel.reported.first().contains(message), qPrintable(panel.reported.first()));
        QVERIFY(panel.window.Failed());

        // Once failed, no handler runs and closing leaves the lines alone.
        panel.port.FailWith({});
        // The port works again from here on. If the click or the closing still reached the driver,
        // its writes would succeed and raise the count, instead of being hidden by another
        // failure.
        QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("Clear")), Qt::LeftButton);
        panel.window.close();
        QCOMPARE(panel.port.Writes().size(), limit);
        // The first error stays the only one reported, even after a further click and the closing.
        QCOMPARE(panel.reported.size(), 1);
    }

    // The first parking write goes out and the second one throws. The error has to be caught
    // within the close handling, since Qt does not support exceptions passing through its event
    // dispatch, and the close must still be accepted.
    void ErrorWhileParkingIsReportedAndTheWindowStillCloses() {
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        FailAfter(panel.port, 1);

        QVERIFY(panel.window.close());

        QCOMPARE(Trace(panel.port.Writes()), QStringList{"data 0x00"});
        QCOMPARE(panel.reported.size(), 1);
        // The message must name the step that failed, which the port's own text does not mention.
        QVERIFY(panel.reported.first().contains(QStringLiteral("parking")));
        QVERIFY(panel.window.Failed());
        QVERIFY(!panel.window.isVisible());
    }
};

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the test class, with its Q_OBJECT, is defined in a source file and not in a header.
QTEST_MAIN(PanelHandlersTest)
#include "tst_PanelHandlers.moc"
