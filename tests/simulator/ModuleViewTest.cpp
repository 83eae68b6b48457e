/*
 * Drives an emulated character module through bus writes, grabs the widget that paints it and
 * reads the pixels back, so that the dots drawn can be compared with the glyphs the module
 * reports. The helpers form a chain: Picture refreshes and grabs, DotLit samples one dot,
 * DrawnGlyph gathers a cell's dots into glyph bytes, and LitPixels counts over the whole image to
 * catch colour outside the expected dots. A picture is a copy of one moment, so after each change
 * to the module a test has to take a new one.
 */
#include "tests/module/DrivenModule.h"
#include "tests/module/ProgramBus.h"

#include "simulator/qt/ModuleView.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <bitset>

using veldrin::module::CursorCell;
using veldrin::module::Glyph;
using veldrin::module::ModuleOptions;
using veldrin::sim::ModuleView;
using namespace veldrin::module::testing;

namespace {

constexpr int DotRows = 8;
constexpr int DotColumns = 5;
constexpr std::uint8_t FullRow = 0x1F;

// Refresh comes before the grab so that the view takes up what was written to the module since the
// last picture.
QImage Picture(ModuleView& view) {
    view.Refresh();
    return view.grab().toImage();
}

// One pixel, the dot's centre, stands for the whole dot. RGB_MASK drops the alpha byte, so only
// the colour is compared. A centre in neither colour means DotRect and the painting disagree, and
// qFatal ends the run there instead of passing the dot off as unlit.
bool DotLit(const QImage& picture, int row, int column, int dotRow, int dotColumn) {
    const QPoint centre = ModuleView::DotRect(row, column, dotRow, dotColumn).center();
    const QRgb colour = picture.pixel(centre) & RGB_MASK;
    if (colour != (ModuleView::LitDot & RGB_MASK) && colour != (ModuleView::UnlitDot & RGB_MASK)) {
        qFatal("dot (%d,%d) of cell (%d,%d) is neither lit nor unlit: #%06x", dotRow, dotColumn,
               row, column, colour);
    }
    return colour == (ModuleView::LitDot & RGB_MASK);
}

// The glyph the picture shows in one cell, read back dot by dot.
Glyph DrawnGlyph(const QImage& picture, int row, int column) {
    Glyph glyph{};
    for (int dotRow = 0; dotRow < DotRows; ++dotRow) {
        for (int dotColumn = 0; dotColumn < DotColumns; ++dotColumn) {
            if (DotLit(picture, row, column, dotRow, dotColumn)) {
                // The leftmost dot is the highest of the five bits: column 0 sets 0x10 and column
                // 4 sets 0x01, the same order as in the module's glyph rows.
                glyph[dotRow] |= 1 << (DotColumns - 1 - dotColumn);
            }
        }
    }
    return glyph;
}

// Looks at every pixel, gaps and margins included, which the reading by dot centres cannot do.
int LitPixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            count += (picture.pixel(x, y) & RGB_MASK) == (ModuleView::LitDot & RGB_MASK);
        }
    }
    return count;
}

int DotsIn(const Glyph& glyph) {
    int dots = 0;
    for (const std::uint8_t row : glyph) {
        dots += static_cast<int>(std::bitset<8>(row).count());
    }
    return dots;
}

// Text for the failure messages: each row becomes five binary digits and a space, so 0x0A reads as
// 01010.
QString Dots(const Glyph& glyph) {
    QString text;
    for (const std::uint8_t row : glyph) {
        text += QString::number(row & FullRow, 2).rightJustified(DotColumns, '0') + ' ';
    }
    return text;
}

} // namespace

class ModuleViewTest : public QObject {
    Q_OBJECT

private slots:
    void DotsAreLaidOutLeftToRightTopToBottomWithGaps();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there, so the two names have to change together.
    void GreetingLightsEachCellsGlyphAndTheCursorUnderline_data();
    void GreetingLightsEachCellsGlyphAndTheCursorUnderline();
    void CgramPatternIsDrawnForItsCode();
    void DisplayOffLightsNoDot();
    void PowerOnGlassShowsLineOneAsDarkBlocks_data();
    void PowerOnGlassShowsLineOneAsDarkBlocks();
    void BlinkAlternatesFullBlockAndCharacterOnlyWhileOn();
    void OneLineGlassDrawsTheFiveByTenFontWithItsCursorRow();
    void FortyByFourDrawsEachControllersHalfByItsOwnDisplayControl();
    void AssistiveTechnologyReadsTheLinesOfTheGlass_data();
    void AssistiveTechnologyReadsTheLinesOfTheGlass();
};

void ModuleViewTest::DotsAreLaidOutLeftToRightTopToBottomWithGaps() {
    // Neighbouring dots, cells and rows never touch, so a person sees the dot matrix.
    const QRect dot = ModuleView::DotRect(0, 0, 0, 0);
    // QRect::right() is the last pixel inside the rectangle, so right() + 1 is the first one
    // outside it. Being strictly greater than that leaves at least one pixel between the dots.
    QVERIFY(ModuleView::DotRect(0, 0, 0, 1).left() > dot.right() + 1);
    QVERIFY(ModuleView::DotRect(0, 0, 1, 0).top() > dot.bottom() + 1);
    // Both gaps are measured from right() in the same way, so the extra one pixel in each cancels
    // out in the comparison.
    const int cellGap =
        ModuleView::DotRect(0, 1, 0, 0).left() - ModuleView::DotRect(0, 0, 0, 4).right();
    const int dotGap = ModuleView::DotRect(0, 0, 0, 1).left() - dot.right();
    QVERIFY(cellGap > dotGap);
    QVERIFY(ModuleView::DotRect(1, 0, 0, 0).top() >
            ModuleView::DotRect(0, 0, 7, 0).bottom() + dotGap);
}

void ModuleViewTest::GreetingLightsEachCellsGlyphAndTheCursorUnderline_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<veldrin::module::CharacterRomVariant>("rom");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("text"); // sent after the greeting, if any
    QTest::newRow("16 columns, A00")
        << 16 << veldrin::module::CharacterRomVariant::A00 << 2 << QString();
    // "Initialized" has eleven characters, so the cursor stands at column 11, and a glass of eight
    // columns ends at column 7.
    QTest::newRow("8 columns: cursor beyond the glass")
        << 8 << veldrin::module::CharacterRomVariant::A00 << 2 << QString();
    QTest::newRow("40 columns, A02")
        << 40 << veldrin::module::CharacterRomVariant::A02 << 2 << QString();
    // The text has 25 characters: twenty fill the first row, five go on in the third, and the
    // cursor follows them at row 2, column 5.
    QTest::newRow("20x4, A02, a text on into the third row")
        << 20 << veldrin::module::CharacterRomVariant::A02 << 4
        << QString::fromUtf8("Grüße aus dem Café Müller");
}

void ModuleViewTest::GreetingLightsEachCellsGlyphAndTheCursorUnderline() {
    QFETCH(int, columns);
    QFETCH(veldrin::module::CharacterRomVariant, rom);
    QFETCH(int, lines);
    QFETCH(QString, text);
    DrivenModule display(veldrin::module::ModuleOptions{columns, rom, lines});
    display.driver.InitializeDisplay();
    if (!text.isEmpty()) {
        display.Send(text.toStdU32String());
    }
    ModuleView view(display.module);
    const QImage picture = Picture(view);
    QCOMPARE(picture.size(), view.sizeHint());

    // The cursor stands after "Initialized", on line two's twelfth cell, or
    // after the text.
    const auto cursor = display.module.Cursor();
    // The cursor's column is 11 after the greeting, so it is on the glass only from twelve columns
    // up. The 20x4 case also has a cursor, though its text has moved it elsewhere.
    QCOMPARE(cursor.has_value(), columns > 11);
    int expectedDots = 0;
    for (int row = 0; row < lines; ++row) {
        const std::vector<std::uint8_t> codes = display.module.VisibleCodes(row);
        for (int column = 0; column < columns; ++column) {
            Glyph expected = display.module.GlyphAt(codes.at(column));
            // An empty cursor equals no cell, so on the eight-column glass no underline is
            // expected anywhere.
            if (cursor == veldrin::module::CursorCell{row, column}) {
                QCOMPARE(codes.at(column), std::uint8_t{' '});
                expected[DotRows - 1] = FullRow; // the underline cursor
            }
            QVERIFY2(DrawnGlyph(picture, row, column) == expected,
                     qPrintable(QStringLiteral("cell (%1,%2) code 0x%3: drew %4, expected %5")
                                    .arg(row)
                                    .arg(column)
                                    .arg(codes.at(column), 2, 16, QLatin1Char('0'))
                                    .arg(Dots(DrawnGlyph(picture, row, column)), Dots(expected))));
            expectedDots += DotsIn(expected);
        }
    }
    // Nothing else on the glass is drawn in the lit colour.
    const QSize dot = ModuleView::DotRect(0, 0, 0, 0).size();
    // Each expected dot has to be filled to its full size. A half-painted dot or a stray lit pixel
    // changes the total, even where all the dot centres are right.
    QCOMPARE(LitPixels(picture), expectedDots * dot.width() * dot.height());
    // "LCD" and "Initialized" light dots at all: the glyphs are not blank.
    QVERIFY(DotsIn(display.module.GlyphAt('L')) > 0);
    QVERIFY(DotsIn(display.module.GlyphAt('I')) > 0);
}

void ModuleViewTest::CgramPatternIsDrawnForItsCode() {
    DrivenModule display;
    display.driver.InitializeDisplay();
    const Glyph pattern{0x0A, 0x15, 0x0A, 0x15, 0x0A, 0x15, 0x0A, 0x00};
    // The address moves on by one after each data byte, so the eight writes that follow fill the
    // pattern's rows from top to bottom.
    display.driver.WriteInstruction(SetCgramAddress); // pattern 0, first row
    for (const std::uint8_t row : pattern) {
        display.driver.WriteDataByte(row);
    }
    // Data bytes go to CGRAM until a DDRAM address is set. Without this instruction the code below
    // would land in the pattern memory and not on the glass.
    display.driver.WriteInstruction(SetDdramAddress); // line one, first cell
    display.driver.WriteDataByte(0x00);

    ModuleView view(display.module);
    QVERIFY2(DrawnGlyph(Picture(view), 0, 0) == pattern, "CGRAM pattern 0 not drawn for code 0");
}

void ModuleViewTest::DisplayOffLightsNoDot() {
    DrivenModule display;
    display.driver.InitializeDisplay();
    ModuleView view(display.module);
    // Makes sure there is something to switch off; on a glass already dark the check for zero
    // below would prove nothing.
    QVERIFY(LitPixels(Picture(view)) > 0);

    display.driver.WriteInstruction(DisplayOff);
    QCOMPARE(LitPixels(Picture(view)), 0);
}

void ModuleViewTest::PowerOnGlassShowsLineOneAsDarkBlocks_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("blockRows"); // a 1 for each row of blocks
    QTest::newRow("16x2") << 16 << 2 << "10";
    QTest::newRow("20x4: rows 1 and 3 continue line one") << 20 << 4 << "1010";
}

// Before the first function set, with the display off, a real module with its
// contrast set shows its line one as dark blocks and its line two empty.
void ModuleViewTest::PowerOnGlassShowsLineOneAsDarkBlocks() {
    QFETCH(int, columns);
    QFETCH(int, lines);
    QFETCH(QString, blockRows);
    DrivenModule display(
        veldrin::module::ModuleOptions{columns, veldrin::module::CharacterRomVariant::A00, lines});
    // The first picture has to be taken before InitializeDisplay, because the dark blocks belong
    // to the state at power-on.
    ModuleView view(display.module);
    const Glyph block{FullRow, FullRow, FullRow, FullRow, FullRow, FullRow, FullRow, FullRow};
    QImage picture = Picture(view);
    for (int row = 0; row < lines; ++row) {
        for (int column = 0; column < columns; ++column) {
            QCOMPARE(DrawnGlyph(picture, row, column), blockRows[row] == '1' ? block : Glyph{});
        }
    }
    const QSize dot = ModuleView::DotRect(0, 0, 0, 0).size();
    // On 16x2 one row of blocks is 1 * 16 * 8 * 5 = 640 dots, on 20x4 two rows are 2 * 20 * 8 * 5
    // = 1600, each times the pixels of one dot.
    QCOMPARE(LitPixels(picture), static_cast<int>(blockRows.count('1')) * columns * DotRows *
                                     DotColumns * dot.width() * dot.height());

    display.driver.InitializeDisplay();
    picture = Picture(view);
    QCOMPARE(DrawnGlyph(picture, 0, 0), display.module.GlyphAt('L'));
    // "LCD" takes up three cells, so the last cell of line one has to be empty again once the
    // blocks are gone.
    QCOMPARE(DrawnGlyph(picture, 0, columns - 1), Glyph{});
}

void ModuleViewTest::BlinkAlternatesFullBlockAndCharacterOnlyWhileOn() {
    DrivenModule display;
    display.driver.InitializeDisplay();
    ModuleView view(display.module);
    view.Refresh();
    QVERIFY2(!view.BlinkTimerRunning(), "no timer may run while nothing blinks");

    display.driver.WriteInstruction(DisplayOnBlinkOnly); // underline off, blink on
    const Glyph block{FullRow, FullRow, FullRow, FullRow, FullRow, FullRow, FullRow, FullRow};
    QImage picture = Picture(view);
    QVERIFY(view.BlinkTimerRunning());
    // Column 11 of line two is the cursor's cell, just after "Initialized". Its neighbour at
    // column 10 holds the final d and must not blink along with it.
    QVERIFY2(DrawnGlyph(picture, 1, 11) == block, "blink starts with the block shown");
    QCOMPARE(DrawnGlyph(picture, 1, 10), display.module.GlyphAt('d'));

    // The phase is turned by hand, so the test does not wait for the timer. The grabs that follow
    // leave out Refresh: the toggle alone has to change the picture.
    view.ToggleBlinkPhase();
    QCOMPARE(DrawnGlyph(view.grab().toImage(), 1, 11), display.module.GlyphAt(' '));
    view.ToggleBlinkPhase();
    QVERIFY(DrawnGlyph(view.grab().toImage(), 1, 11) == block);

    display.driver.WriteInstruction(DisplayOff);
    view.Refresh();
    QVERIFY(!view.BlinkTimerRunning());
}

void ModuleViewTest::OneLineGlassDrawsTheFiveByTenFontWithItsCursorRow() {
    using veldrin::module::Register;
    using veldrin::module::TallGlyph;
    // Ten rows for the font and one below them for the cursor. DotRect is given this height as its
    // last argument, since its default serves the eight-row cells.
    constexpr int TallRows = 11;
    veldrin::module::fixture::ProgramBus bus(veldrin::module::fixture::ModuleOn("veldrin", 8, 1));
    veldrin::module::fixture::InitialiseByInstruction(bus, 0x34); // one line, 5x10
    const veldrin::module::TallGlyph pattern{0x04, 0x0A, 0x11, 0x11, 0x1F, 0x11,
                                             0x11, 0x00, 0x0E, 0x04, 0x00};
    // In the 5x10 font a pattern takes up sixteen CGRAM addresses, so pattern 1 starts at 0x10.
    // Eleven of them are written here, one for each row of the cell.
    bus.Instruction(SetCgramAddress | 0x10); // pattern 1 of the 5x10 font
    for (const std::uint8_t row : pattern) {
        bus.Write(Register::Data, row);
    }
    bus.Instruction(SetDdramAddress);
    // With this font the lowest bit of the code does not count: 0x02 and 0x03 both select pattern
    // 1.
    bus.Write(Register::Data, 0x03); // shows pattern 1; the cursor moves to cell 1
    bus.Instruction(0x0E);           // display and underline on

    ModuleView view(bus.Module());
    const QImage picture = Picture(view);
    QVERIFY(view.height() > ModuleView::DotRect(0, 0, TallRows - 1, 0, TallRows).bottom());
    for (int dotRow = 0; dotRow < TallRows; ++dotRow) {
        for (int dotColumn = 0; dotColumn < DotColumns; ++dotColumn) {
            const QPoint at = ModuleView::DotRect(0, 0, dotRow, dotColumn, TallRows).center();
            const QPoint cursor = ModuleView::DotRect(0, 1, dotRow, dotColumn, TallRows).center();
            // For the first row, 0x04, only column 2 gives a 1: 0x04 >> (5 - 1 - 2) is 1.
            const bool patternDot = (pattern[dotRow] >> (DotColumns - 1 - dotColumn)) & 1;
            QCOMPARE((picture.pixel(at) & RGB_MASK) == (ModuleView::LitDot & RGB_MASK), patternDot);
            // The underline is the eleventh row, below the ten of the font.
            QCOMPARE((picture.pixel(cursor) & RGB_MASK) == (ModuleView::LitDot & RGB_MASK),
                     dotRow == TallRows - 1);
        }
    }
}

void ModuleViewTest::FortyByFourDrawsEachControllersHalfByItsOwnDisplayControl() {
    veldrin::module::fixture::ProgramBus bus(veldrin::module::fixture::ModuleOn("winamp", 40, 4));
    veldrin::module::fixture::InitialiseByInstruction(bus, 0x38);
    // The glass has two controllers, each with its own settings. The true here and in Text
    // addresses the second one, which needs its own initialising before it shows anything.
    veldrin::module::fixture::InitialiseByInstruction(bus, 0x38, true);
    bus.Text("top");
    bus.Text("bottom", true);
    bus.Instruction(DisplayOff); // the first controller only

    ModuleView view(bus.Module());
    const QImage picture = Picture(view);
    QCOMPARE(DotsIn(DrawnGlyph(picture, 0, 0)), 0);
    QCOMPARE(DrawnGlyph(picture, 2, 0), bus.Module().GlyphAt('b'));
    // The lines still contain "top" although its half is dark: switching the display off blanks
    // the dots but keeps the characters.
    QCOMPARE(view.VisibleLines(), QString("top" + QString(37, ' ') + "\n" + QString(40, ' ') +
                                          "\nbottom" + QString(34, ' ') + "\n" + QString(40, ' ')));
}

void ModuleViewTest::AssistiveTechnologyReadsTheLinesOfTheGlass_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("sent"); // after sending 20 characters
    // Of the twenty characters sent, eight fit on the row. The others stay in line one's memory
    // beyond the glass, and the second row is empty because the greeting has gone.
    QTest::newRow("8x2") << 8 << 2 << "LCD     \nInitiali"
                         << "ABCDEFGH\n        ";
    // Line one's positions 16 to 19 show on the third row.
    QTest::newRow("16x4")
        << 16 << 4 << "LCD             \nInitialized     \n                \n                "
        << "ABCDEFGHIJKLMNOP\n                \nQRST            \n                ";
}

void ModuleViewTest::AssistiveTechnologyReadsTheLinesOfTheGlass() {
    QFETCH(int, columns);
    QFETCH(int, lines);
    QFETCH(QString, greeting);
    QFETCH(QString, sent);
    DrivenModule display(
        veldrin::module::ModuleOptions{columns, veldrin::module::CharacterRomVariant::A00, lines});
    ModuleView view(display.module);
    QAccessibleInterface* glass = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(glass != nullptr);
    QCOMPARE(glass->role(), QAccessible::StaticText);

    // Every row the module has, top to bottom, as many characters as it shows.
    display.driver.InitializeDisplay();
    view.Refresh();
    QCOMPARE(glass->text(QAccessible::Name), greeting);
    QCOMPARE(glass->text(QAccessible::Value), greeting);

    display.Send(U"ABCDEFGHIJKLMNOPQRST");
    view.Refresh();
    QCOMPARE(glass->text(QAccessible::Name), sent);
}

// QTEST_MAIN creates the application object that widgets and their grabs need.
QTEST_MAIN(ModuleViewTest)
#include "ModuleViewTest.moc"
