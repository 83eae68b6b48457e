// What each handler writes to the port: the load, the six buttons, closing,
// keys that must run nothing, and the end of the program after an error.
#include "tests/panel/PanelFixture.h"
#include "tests/support/ButtonOperations.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <functional>
#include <stdexcept>

using namespace veldrin;
using namespace veldrin::testing;

// What an operation writes, added to a transcript that starts where it starts.
using ExpectedWrites = std::function<void(Transcript&)>;
// addColumn and QFETCH store and fetch a cell through Qt's meta type system, so the function type
// has to be known there before a table can carry it.
Q_DECLARE_METATYPE(ExpectedWrites)

namespace {

// What the box is expected to hold after Form_Load. Several tests compare with it again after an
// action, to show that the action left the box alone.
const QString LoadText = QStringLiteral("Send this data.");

// A port that works for `writes` more writes and then fails.
void FailAfter(RecordingPortWriter& port, std::size_t writes) {
    // The callback decides before a write is recorded. With `writes` at 3, the calls that see 0, 1
    // and 2 made pass and the one that sees 3 throws, so three writes stay on record. The
    // comparison is >= and not ==, so a later attempt throws as well.
    port.FailWith([writes](std::size_t made) {
        if (made >= writes) {
            throw std::runtime_error("Cannot write /dev/parport0: the port went away. "
                                     "Check that the module is still connected.");
        }
    });
}

// The panel's writes since `expected` began are exactly its writes, and the
// operation's trailing waits ended on its last tick.
#define COMPARE_WRITTEN(panel, expected)                                                           \
    do {                                                                                           \
        QCOMPARE((panel).port.Writes(), (expected).Writes());                                      \
        QCOMPARE((panel).counter.Now(), (expected).EndTick());                                     \
    } while (false)

} // namespace

// Each run builds its own panel, so no record, tick or failure carries over to the next. Where a
// transcript is compared, panel.Expect() comes just before the action under test and the expected
// operation is added to it afterwards. A slot ending in _data fills the table for the slot it is
// named after, which QTest runs once per row.
class PanelHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void LoadPreparesTheDriverFillsTheBoxAndInitialisesTheDisplay() {
        PanelUnderTest panel;
        // The box is filled before the display is driven: no write yet.
        std::size_t writesWhenFilled = 1;
        auto* box = panel.Find<QLineEdit>(QStringLiteral("Text1"));
        // The count starts at 1, so a load that never changes the text fails the check for 0
        // below. The connection has to exist before Form_Load, or the change would go unseen.
        connect(box, &QLineEdit::textChanged, box,
                [&] { writesWhenFilled = panel.port.Writes().size(); });
        Transcript expected = panel.Expect();

        // Called directly and not through panel.Load(), which would clear the very writes that are
        // compared here.
        panel.window.Form_Load();

        const DisplayDriver& driver = panel.window.Driver();
        QCOMPARE(driver.CounterFrequency, std::int64_t{1'000'000});
        QCOMPARE(driver.StrobeDelayUs, std::int16_t{40});
        QCOMPARE(driver.SettleDelayUs, std::int16_t{1640});
        QCOMPARE(driver.PowerUpDelayUs, 25000);
        QCOMPARE(box->text(), LoadText);
        QCOMPARE(writesWhenFilled, std::size_t{0});
        // The load writes no port itself: all its writes are the initialisation's.
        expected.InitializeDisplay();
        COMPARE_WRITTEN(panel, expected);
        QVERIFY(panel.reported.isEmpty());
    }

    void EachButtonMakesExactlyItsOperationsWrites_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<ExpectedWrites>("writes");

        for (const ButtonOperation& operation : ButtonOperations) {
            // The name is converted by pointer and length, so it needs no terminating null.
            const QString button = QString::fromLatin1(
                operation.button.data(), static_cast<qsizetype>(operation.button.size()));
            // The cell is wrapped in ExpectedWrites because QTest checks a value's type against
            // its column. The tag may point into a temporary string, since newRow copies it.
            QTest::newRow(qPrintable(button)) << button << ExpectedWrites(operation.writes);
        }
    }

    void EachButtonMakesExactlyItsOperationsWrites() {
        QFETCH(QString, button);
        QFETCH(ExpectedWrites, writes);

        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        Transcript expected = panel.Expect();

        QTest::mouseClick(panel.Find<QPushButton>(button), Qt::LeftButton);

        writes(expected);
        COMPARE_WRITTEN(panel, expected);
        QCOMPARE(panel.Find<QLineEdit>(QStringLiteral("Text1"))->text(), LoadText);
        QVERIFY(panel.reported.isEmpty());
    }

    void SendClearsThenWritesTheBoxFromLineOneStart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("newLineFirst");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QByteArray>("bytes");

        const QString full = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
        QTest::newRow("right after start")
            << QString() << false << 1 << QByteArray("Send this data.");
        // QString("") is empty but not null, so the test puts it into the box, and Send then only
        // clears the display. The null QString() of other rows leaves the loaded text in place.
        QTest::newRow("empty box") << QString("") << false << 1 << QByteArray();
        QTest::newRow("32 characters") << full << false << 1 << full.toLatin1();
        QTest::newRow("twice in a row") << QString() << false << 2 << QByteArray("Send this data.");
        QTest::newRow("after New Line") << QString() << true << 1 << QByteArray("Send this data.");
        // The expected literal is split before the "e" because a hex escape takes every hex digit
        // that follows: \xDFe would be read as one number too large for a char.
        QTest::newRow("Latin-1 letters as single bytes") << QString::fromUtf8("Grüße") << false << 1
                                                         << QByteArray("Gr\xFC\xDF"
                                                                       "e");
        // In a QString this character takes two UTF-16 units. A conversion unit by unit would give
        // two question marks, so the row requires one byte per code point.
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
        // Read back from the box and not taken from `text`, which is null in the rows that keep
        // the loaded text.
        const QString shown = box->text();
        if (newLineFirst) {
            QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("NewLine")), Qt::LeftButton);
        }

        // Started after the New Line click, so that click's writes stay out of the comparison and
        // only those of Send count.
        Transcript expected = panel.Expect();
        for (int click = 0; click < clicks; ++click) {
            QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("Send")), Qt::LeftButton);
            // Each click has to clear again, even when the same text is already shown. Two clicks
            // on the loaded text give a clear, 15 characters, a clear and the same 15 characters.
            expected.ClearDisplay();
            for (const char byte : bytes) {
                expected.Character(static_cast<std::uint8_t>(byte));
            }
        }

        COMPARE_WRITTEN(panel, expected);
        QCOMPARE(box->text(), shown);
        // The driver still holds the whole text after sending it, as code points: "a", U+1F600 and
        // "b" make three elements here but four units in the QString.
        QCOMPARE(panel.window.Driver().PendingText, shown.toStdU32String());
    }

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
        QSignalSpy closed(&panel.window, &frmMain::Closed);

        QTest::keyClick(box, key);

        // Load() has emptied the record, so an empty list means that the key itself wrote nothing.
        QCOMPARE(panel.port.Writes(), std::vector<PortWrite>());
        QCOMPARE(box->text(), LoadText);
        QVERIFY(panel.window.isVisible());
        QCOMPARE(closed.count(), 0);
    }

    void SpaceOnTheFirstFocusRunsInitialize() {
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        Transcript expected = panel.Expect();

        // The key goes to whichever widget has the focus after show(), not to a button found by
        // name. The test therefore also fails when the first focus moves away from Initialize.
        QTest::keyClick(panel.window.focusWidget(), Qt::Key_Space);

        expected.InitializeDisplay();
        COMPARE_WRITTEN(panel, expected);
    }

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
        // Taken after the optional click, so the transcript holds the parking alone, whatever the
        // earlier operation wrote.
        Transcript expected = panel.Expect();
        QSignalSpy closed(&panel.window, &frmMain::Closed);

        if (throughTheWindowSystem) {
            // windowHandle() is null until the native window exists, which show() has seen to
            // above.
            QVERIFY(panel.window.windowHandle()->close());
        } else {
            QVERIFY(panel.window.close());
        }

        expected.ParkPort();
        COMPARE_WRITTEN(panel, expected);
        QVERIFY(!panel.window.isVisible());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!panel.window.Failed());
    }

    void NothingWritesThePortAfterTheParking_data() {
        QTest::addColumn<QString>("after");
        QTest::newRow("a click queued behind the close") << "Send";
        QTest::newRow("a second Display Time") << "TimeDate";
        QTest::newRow("Initialize") << "Initialize";
        QTest::newRow("a second close") << QString();
    }

    void NothingWritesThePortAfterTheParking() {
        QFETCH(QString, after);
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        Transcript expected = panel.Expect();
        QVERIFY(panel.window.close());

        // A click that arrived while an operation busy-waited is handled
        // after the close; the window system may also close twice.
        if (after.isEmpty()) {
            // Form_Unload is run directly and then once more by way of close(), so the unloading
            // is asked for repeatedly after the first close. The transcript below still expects a
            // single parking.
            bool cancel = false;
            panel.window.Form_Unload(cancel);
            panel.window.close();
        } else {
            // click() triggers the button without a mouse event, which suits a window that is
            // already hidden.
            panel.Find<QPushButton>(after)->click();
        }

        expected.ParkPort();
        COMPARE_WRITTEN(panel, expected);
        QVERIFY(panel.reported.isEmpty());
    }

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
        // With a limit of 0 the first write already throws, since 0 >= 0, and the record stays
        // empty.
        QTest::newRow("port fails at Home's first write") << "Home" << 0 << false << portMessage;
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
            // An int is not a std::exception, so a handler for that type alone would let it
            // through. The panel has to catch it too and report it as an error of unknown kind.
            panel.port.FailWith([limit](std::size_t made) {
                if (made >= limit) {
                    throw 42;
                }
            });
        } else {
            FailAfter(panel.port, limit);
        }

        QTest::mouseClick(panel.Find<QPushButton>(button), Qt::LeftButton);

        QCOMPARE(panel.port.Writes().size(), limit); // the operation's rest did not run
        QCOMPARE(panel.reported.size(), 1);
        QVERIFY2(panel.reported.first().contains(message), qPrintable(panel.reported.first()));
        QVERIFY(panel.window.Failed());

        // Once failed, no handler runs and closing leaves the lines alone.
        panel.port.FailWith({});
        // The port works again at this point, so a stray write by this click or by the close would
        // raise the count above the limit. With the fault still set it would throw and leave the
        // count unchanged.
        QTest::mouseClick(panel.Find<QPushButton>(QStringLiteral("Clear")), Qt::LeftButton);
        panel.window.close();
        QCOMPARE(panel.port.Writes().size(), limit);
        QCOMPARE(panel.reported.size(), 1);
    }

    // Clicks that come faster than the operations are taken one after the
    // other before any queued event runs; each operation still tells of its
    // end, after its last write, a failing one before its report.
    void EachHandlerTellsOfItsOperationsEndOnceAfterItsLastWrite() {
        // One entry in each list per signal: how many writes and how many reports existed at that
        // moment.
        struct Ends {
            std::vector<std::size_t> writes;
            std::vector<qsizetype> reports;
        };
        const auto record = [this](PanelUnderTest& panel, Ends& ends) {
            // Sender and receiver live in one thread, so the lambda runs inside the emit and sees
            // the counts as they are then, not as they are once the handler has returned.
            connect(&panel.window, &frmMain::OperationFinished, this, [&panel, &ends] {
                ends.writes.push_back(panel.port.Writes().size());
                ends.reports.push_back(panel.reported.size());
            });
        };

        PanelUnderTest panel;
        Ends ends;
        record(panel, ends);
        // Recording starts before the load, so its end is the first entry. Load() would clear the
        // record afterwards, and the totals below would no longer match that entry.
        panel.window.Form_Load();
        panel.window.show();
        std::vector<std::size_t> expected{panel.port.Writes().size()};
        for (const char* button : {"Clear", "Home", "Send", "NewLine", "Initialize"}) {
            QTest::mouseClick(panel.Find<QPushButton>(QLatin1String(button)), Qt::LeftButton);
            expected.push_back(panel.port.Writes().size());
        }
        panel.window.close();
        expected.push_back(panel.port.Writes().size());
        // Seven entries are expected: the load, five clicks and the close. A missing or doubled
        // signal changes the length, and a write made after its signal makes a total differ.
        QCOMPARE(ends.writes, expected);

        PanelUnderTest failing;
        Ends failingEnds;
        record(failing, failingEnds);
        failing.Load();
        failing.window.show();
        FailAfter(failing.port, 3);
        QTest::mouseClick(failing.Find<QPushButton>(QStringLiteral("Clear")), Qt::LeftButton);
        // The load's end is recorded first, so the failing click's entry is the last one. It shows
        // three writes and no report yet, and the report is there once the click has returned.
        QCOMPARE(failingEnds.writes.back(), std::size_t{3});
        QCOMPARE(failingEnds.reports.back(), 0);
        QCOMPARE(failing.reported.size(), 1);
    }

    void ErrorWhileParkingIsReportedAndTheWindowStillCloses() {
        PanelUnderTest panel;
        panel.Load();
        panel.window.show();
        // Parking takes two writes. A limit of 1 lets the first, 0x00, through and makes the
        // second throw, so the failure falls in the middle of the parking.
        FailAfter(panel.port, 1);

        QVERIFY(panel.window.close());

        QCOMPARE(panel.port.Writes().size(), std::size_t{1});
        QCOMPARE(panel.port.Writes().front().value, std::uint8_t{0x00});
        QCOMPARE(panel.reported.size(), 1);
        QVERIFY(panel.reported.first().contains(QStringLiteral("parking")));
        QVERIFY(panel.window.Failed());
        QVERIFY(!panel.window.isVisible());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below the class.
// QTest finds the slots to run through that meta object.
QTEST_MAIN(PanelHandlersTest)
#include "PanelHandlersTest.moc"
