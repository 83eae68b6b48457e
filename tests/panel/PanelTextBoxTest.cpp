// The text box takes at most 32 characters, counted as characters rather than
// UTF-16 units, typed or pasted, and no line break.
#include "tests/panel/PanelFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace veldrin;
using namespace veldrin::testing;

namespace {

// How a row's input reaches the box. PasteOverEverything selects the whole text before pasting, so
// the pasted text replaces it instead of joining it.
enum class Edit { Type, Paste, PasteOverEverything };

const QString Smile = QString::fromUcs4(U"\U0001F600"); // two UTF-16 units, one character

QString Letters(int count) {
    return QString(count, u'a');
}

// One key press and release per character, carrying the character as its
// text, as a keyboard or an input method delivers it.
void Type(QWidget* box, const QString& text) {
    // Walking UTF-32 sends a surrogate pair as one key press. Walking the QString itself would
    // send its two halves as separate presses, and the rows with Smile would no longer test one
    // typed character.
    for (const char32_t character : text.toUcs4()) {
        const QString one = QString::fromUcs4(&character, 1);
        // The key code is unknown on purpose: the box inserts the event's text, so no character
        // needs a key of its own.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(box, &release);
    }
}

} // namespace

// Lets Edit travel through the test table's columns. It stands outside the unnamed namespace
// because the macro specialises a Qt template at global scope, and before the first use of the
// type in a column.
Q_DECLARE_METATYPE(Edit)

class PanelTextBoxTest : public QObject {
    Q_OBJECT

private slots:
    void BoxTakesAtMost32Characters_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor"); // -1: at the end
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");

        // 31 digits and a final X make exactly 32 distinguishable places. If typing Z at 5 pushed
        // the end out instead of being refused, the result would be 01234Z5... without the X.
        const QString digits = QStringLiteral("0123456789012345678901234567890X");
        // clang-format off
        QTest::newRow("32nd character typed")                 << Letters(31) << -1 << Edit::Type << "b" << Letters(31) + "b";
        QTest::newRow("33rd character typed is refused")      << Letters(32) << -1 << Edit::Type << "b" << Letters(32);
        QTest::newRow("33rd typed mid-text is refused there") << digits      << 5  << Edit::Type << "Z" << digits;
        // 31 letters and the pair make 33 UTF-16 units but 32 characters, so a limit counted in
        // units, as QLineEdit's own maximum length is, would wrongly refuse it.
        QTest::newRow("non-BMP typed as the 32nd counts once") << Letters(31) << -1 << Edit::Type << Smile << Letters(31) + Smile;
        QTest::newRow("non-BMP typed as the 33rd is refused whole") << Letters(32) << -1 << Edit::Type << Smile << Letters(32);
        QTest::newRow("typed after a non-BMP 32nd is refused") << Letters(31) + Smile << -1 << Edit::Type << "b" << Letters(31) + Smile;
        QTest::newRow("paste keeps its first characters up to the limit") << Letters(30) << -1 << Edit::Paste << "bcd" << Letters(30) + "bc";
        // Two places are free, so x and y enter at the cursor and z is dropped. The excess comes
        // out of the pasted text, not from the end of what the box already held.
        QTest::newRow("paste at the start keeps its first characters") << Letters(30) << 0 << Edit::Paste << "xyz" << "xy" + Letters(30);
        QTest::newRow("paste into a full box is refused")     << Letters(32) << -1 << Edit::Paste << "x" << Letters(32);
        // The b takes the last place. Nothing of the following pair may enter, not even its first
        // half.
        QTest::newRow("paste never splits a non-BMP character") << Letters(31) << -1 << Edit::Paste << "b" + Smile << Letters(31) + "b";
        QTest::newRow("paste ending on a non-BMP 32nd takes it") << Letters(31) << -1 << Edit::Paste << Smile + "b" << Letters(31) + Smile;
        // 33 pairs are pasted and 32 stay, which is 64 UTF-16 units.
        QTest::newRow("32 non-BMP characters fit")            << QString() << -1 << Edit::Paste << Smile.repeated(33) << Smile.repeated(32);
        // The selected 32 characters leave as the 3 arrive, so the count that matters is 32 - 32 +
        // 3 = 3. Checking the free places before removing the selection would refuse this paste.
        QTest::newRow("paste over a selection counts the result") << Letters(32) << -1 << Edit::PasteOverEverything << "xyz" << "xyz";
        QTest::newRow("pasted LF does not enter")             << QString() << -1 << Edit::Paste << "ab\ncd" << "abcd";
        QTest::newRow("pasted CR LF does not enter")          << QString() << -1 << Edit::Paste << "ab\r\ncd\r\n" << "abcd";
        QTest::newRow("pasted Unicode line separators do not enter") << QString() << -1 << Edit::Paste << QString::fromUcs4(U"a\u2028b\u2029c\u0085d") << "abcd";
        // The breaks must go before the counting. Counted first, the two of them would fill both
        // free places and bc would be lost.
        QTest::newRow("line breaks take no place of the 32") << Letters(30) << -1 << Edit::Paste << "\n\nbc" << Letters(30) + "bc";
        // clang-format on
    }

    void BoxTakesAtMost32Characters() {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(Edit, edit);
        QFETCH(QString, input);
        QFETCH(QString, after);

        PanelUnderTest panel;
        panel.window.show();
        auto* box = panel.Find<QLineEdit>(QStringLiteral("Text1"));
        box->setText(before);
        // Guards the starting point: a box that altered the text already here would make the later
        // comparison say nothing about the edit. Setting the text also leaves the cursor at the
        // end, which is why -1 needs no move.
        QCOMPARE(box->text(), before);
        if (cursor >= 0) {
            box->setCursorPosition(cursor);
        }

        switch (edit) {
        case Edit::Type:
            Type(box, input);
            break;
        case Edit::PasteOverEverything:
            box->selectAll();
            [[fallthrough]];
        case Edit::Paste:
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        }

        QCOMPARE(box->text(), after);
        QVERIFY(panel.port.Writes().empty()); // nothing reacts to the box's changes
    }

    void SentTextIsTheBoxsCharactersOneEach() {
        PanelUnderTest panel;
        panel.Load();
        auto* box = panel.Find<QLineEdit>(QStringLiteral("Text1"));
        // The load has put its own text in the box, which would use up places of the 32.
        box->clear();
        Type(box, Letters(31) + Smile);

        panel.window.Send_Click();

        // The driver holds UTF-32, so 31 letters and one pair give 32 elements. Copying UTF-16
        // units one by one would give 33, with half a pair at the back.
        QCOMPARE(panel.window.Driver().PendingText.size(), std::size_t{32});
        QCOMPARE(panel.window.Driver().PendingText.back(), U'\U0001F600');
    }
};

QTEST_MAIN(PanelTextBoxTest)
#include "PanelTextBoxTest.moc"
