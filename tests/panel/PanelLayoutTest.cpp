// The window's face: every control's place, size, colour, caption and focus,
// and what the eye sees of the frame, the labels and the button captions.
#include "tests/panel/PanelFixture.h"

#include "panel/qt/PanelStyle.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

using namespace veldrin;
using namespace veldrin::testing;

namespace {

// The desktops a user may run the panel under. Each is set for one test's
// life; the desktop's palette and fonts come back afterwards.
enum class Desktop { Defaults, DarkPalette, LargeFont, LargeButtonFont };

class DesktopUnderTest {
public:
    explicit DesktopUnderTest(Desktop desktop)
        : palette_(QApplication::palette()), font_(QApplication::font()) {
        QFont large = font_;
        large.setPointSize(14);
        switch (desktop) {
        case Desktop::Defaults:
            break;
        case Desktop::DarkPalette:
            // A dark button colour gives light text on dark surfaces throughout.
            QApplication::setPalette(QPalette(QColor(53, 53, 53)));
            break;
        case Desktop::LargeFont:
            QApplication::setFont(large);
            break;
        case Desktop::LargeButtonFont: // as a theme sets one for push buttons alone
            QApplication::setFont(large, "QPushButton");
            break;
        }
    }
    ~DesktopUnderTest() {
        QApplication::setPalette(palette_);
        QApplication::setFont(font_); // also drops a font set for one class
    }
    DesktopUnderTest(const DesktopUnderTest&) = delete;
    DesktopUnderTest& operator=(const DesktopUnderTest&) = delete;

private:
    QPalette palette_;
    QFont font_;
};

// Relative luminance and contrast ratio as the accessibility guidelines
// define them: 4.5:1 is what normal-sized text needs to be read.
double Luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// What a grab shows of a button's caption within `area`: per row of pixels
// the fill is the row's most frequent colour (the style shades the fill from
// top to bottom, never across), and a caption pixel is one that stands out
// from it.
struct CaptionOnGrab {
    int lines = 0;       // runs of rows that hold caption pixels
    QRect extent;        // around every caption pixel
    double contrast = 0; // of the caption's strongest pixel to its row's fill
};

CaptionOnGrab ReadCaption(const QImage& image, const QRect& area) {
    constexpr double Visible = 1.5; // a pixel that differs this much is seen
    CaptionOnGrab caption;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
        const QColor fill(std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                              return a.second < b.second;
                          })->first);
        bool captionRow = false;
        for (int x = area.left(); x <= area.right(); ++x) {
            const double contrast = Contrast(image.pixelColor(x, y), fill);
            if (contrast >= Visible) {
                captionRow = true;
                caption.extent |= QRect(x, y, 1, 1);
                caption.contrast = std::max(caption.contrast, contrast);
            }
        }
        if (captionRow && !inLine) {
            ++caption.lines;
        }
        inLine = captionRow;
    }
    return caption;
}

bool SameHue(const QColor& seen, const QColor& wanted) {
    return qAbs(seen.hsvHue() - wanted.hsvHue()) <= 8 && seen.hsvSaturationF() >= 0.5 &&
           seen.valueF() >= 0.9;
}

} // namespace

Q_DECLARE_METATYPE(Desktop)

class PanelLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UsePanelStyle(); }

    void WindowIsAPlainResizableTopLevelCaptionedVeldrin() {
        PanelUnderTest panel;
        QVERIFY(panel.window.isWindow());
        QCOMPARE(panel.window.windowType(), Qt::Window);
        QVERIFY(!panel.window.inherits("QDialog"));
        QCOMPARE(panel.window.windowTitle(), QStringLiteral("Veldrin"));
        QCOMPARE(panel.window.size(), QSize(474, 145));
        // The ordinary frame: nothing pins the size.
        QCOMPARE(panel.window.minimumSize(), QSize(0, 0));
        QCOMPARE(panel.window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(panel.window.layout() == nullptr);
    }

    void IconIsTheProgramsOwn32PixelPictureInAtMost16Colours() {
        PanelUnderTest panel;
        const QIcon icon = panel.window.windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        const QImage image =
            icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage installed =
            QImage(QStringLiteral(VELDRIN_PROGRAM_ICON)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!installed.isNull(), VELDRIN_PROGRAM_ICON);
        // The window shows the very picture that is installed as the program's icon.
        QCOMPARE(image, installed);
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
            }
        }
        // A picture, not a blank square, in the 16 colours an icon of its kind has.
        QVERIFY2(colours.size() > 2 && colours.size() <= 16,
                 qPrintable(QString::number(colours.size())));
    }

    void ControlsStandAtTheirPlacesInTheirColours_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<Qt::FocusPolicy>("focus");

        const QColor magenta(255, 0, 255);
        const QColor none;
        // clang-format off
        QTest::newRow("TimeDate")   << "QPushButton" << "Display Time"   << QRect(376, 88, 73, 33)  << magenta                  << Qt::StrongFocus;
        QTest::newRow("Home")       << "QPushButton" << "Home LCD"       << QRect(112, 88, 73, 33)  << magenta                  << Qt::StrongFocus;
        QTest::newRow("Clear")      << "QPushButton" << "Clear LCD"      << QRect(200, 88, 73, 33)  << magenta                  << Qt::StrongFocus;
        QTest::newRow("NewLine")    << "QPushButton" << "New Line"       << QRect(288, 88, 73, 33)  << magenta                  << Qt::StrongFocus;
        QTest::newRow("Text1")      << "QLineEdit"   << ""               << QRect(24, 48, 337, 19)  << none                     << Qt::StrongFocus;
        QTest::newRow("Send")       << "QPushButton" << "Send LCD Data"  << QRect(376, 40, 73, 33)  << QColor(255, 255, 0)      << Qt::StrongFocus;
        QTest::newRow("Initialize") << "QPushButton" << "Initialize LCD" << QRect(24, 88, 73, 33)   << QColor(0, 255, 255)      << Qt::StrongFocus;
        QTest::newRow("Label2")     << "QLabel"      << "LCD Data"       << QRect(24, 32, 337, 17)  << none                     << Qt::NoFocus;
        QTest::newRow("Label1")     << "QLabel"      << "Veldrin Tests"  << QRect(16, 8, 129, 17)   << none                     << Qt::NoFocus;
        QTest::newRow("Shape1")     << "veldrin::RectangleOutline" << "" << QRect(8, 24, 457, 113) << none                     << Qt::NoFocus;
        // clang-format on
    }

    void ControlsStandAtTheirPlacesInTheirColours() {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(QColor, background);
        QFETCH(Qt::FocusPolicy, focus);

        PanelUnderTest panel;
        QWidget* control = panel.Find(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control != nullptr);
        QVERIFY2(control->inherits(qPrintable(kind)), control->metaObject()->className());
        QCOMPARE(control->property("text").toString(), caption);
        QCOMPARE(control->focusPolicy(), focus);
        if (background.isValid()) {
            QCOMPARE(control->palette().color(QPalette::Button), background);
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(box->palette().color(QPalette::Base),
                     QApplication::palette(box).color(QPalette::Base));
        }

        // Neither the first size nor any other moves or scales a control.
        for (const QSize size : {QSize(474, 145), QSize(1000, 600), QSize(120, 60)}) {
            panel.window.resize(size);
            QCOMPARE(control->geometry(), place);
        }
    }

    void ControlsAreCreatedInTheirOrderWithTheFrameBeneathThemAll() {
        PanelUnderTest panel;
        QStringList stacking;
        for (const QObject* child : panel.window.children()) {
            stacking << child->objectName();
        }
        // Bottom first: the frame, then the controls as they were created.
        QCOMPARE(stacking, QStringList({"Shape1", "TimeDate", "Home", "Clear", "NewLine", "Text1",
                                        "Send", "Initialize", "Label2", "Label1"}));
    }

    void TabAndBacktabFollowTheFocusOrderFromInitialize() {
        PanelUnderTest panel;
        panel.window.show();
        const QStringList order = {"Initialize", "Send", "Text1",   "NewLine",
                                   "Clear",      "Home", "TimeDate"};
        QCOMPARE(panel.window.focusWidget()->objectName(), order.first());

        QStringList forward;
        for (int step = 0; step < order.size(); ++step) {
            forward << panel.window.focusWidget()->objectName();
            QTest::keyClick(panel.window.focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(forward, order);
        QCOMPARE(panel.window.focusWidget()->objectName(), order.first());

        QStringList backward;
        for (int step = 0; step < order.size(); ++step) {
            QTest::keyClick(panel.window.focusWidget(), Qt::Key_Backtab);
            backward.prepend(panel.window.focusWidget()->objectName());
        }
        QCOMPARE(backward, order);
    }

    void ButtonsAreNeitherDefaultNorCancelAndHaveNoAccessKeys() {
        PanelUnderTest panel;
        const auto buttons = panel.window.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 6);
        for (const QPushButton* button : buttons) {
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
            QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
            QVERIFY2(button->shortcut().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!button->text().contains(u'&'), qPrintable(button->objectName()));
        }
    }

    void ButtonsShowTheirOwnColours_data() {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("Initialize") << QColor(0, 255, 255);
        QTest::newRow("Send") << QColor(255, 255, 0);
        QTest::newRow("Home") << QColor(255, 0, 255);
        QTest::newRow("Clear") << QColor(255, 0, 255);
        QTest::newRow("NewLine") << QColor(255, 0, 255);
        QTest::newRow("TimeDate") << QColor(255, 0, 255);
    }

    void ButtonsShowTheirOwnColours() {
        QFETCH(QColor, colour);
        PanelUnderTest panel;
        auto* button = panel.Find<QPushButton>(QString::fromLatin1(QTest::currentDataTag()));
        const QImage image = button->grab().toImage();
        // Just inside the bevel, left of the caption. The style shades the
        // colour towards white from top to bottom, keeping its hue; the
        // system's own button colour is a grey without one.
        for (const int y : {4, button->height() / 2, button->height() - 5}) {
            const QColor seen = image.pixelColor(3, y);
            QVERIFY2(SameHue(seen, colour), qPrintable(seen.name()));
        }
    }

    void CaptionsStayWholeAndReadableInsideTheirButtonsOnAnyDesktop_data() {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QString>("name");
        const std::pair<const char*, Desktop> desktops[] = {
            {"defaults", Desktop::Defaults},
            {"dark palette", Desktop::DarkPalette},
            {"14-point font", Desktop::LargeFont},
            {"14-point button font", Desktop::LargeButtonFont},
        };
        for (const auto& [label, desktop] : desktops) {
            for (const char* name :
                 {"Initialize", "Send", "Home", "Clear", "NewLine", "TimeDate"}) {
                QTest::addRow("%s, %s", label, name) << desktop << QString::fromLatin1(name);
            }
        }
    }

    void CaptionsStayWholeAndReadableInsideTheirButtonsOnAnyDesktop() {
        QFETCH(Desktop, desktop);
        QFETCH(QString, name);
        const DesktopUnderTest theme(desktop);
        PanelUnderTest panel;
        auto* button = panel.Find<QPushButton>(name);
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const bool fits =
            button->fontMetrics().horizontalAdvance(button->text()) <= contents.width();

        // The button as the whole panel draws it.
        const QImage image = panel.window.grab().toImage().copy(button->geometry());
        // Inside the bevel: its outline and highlight take two pixels a side.
        const QRect inside = QRect(QPoint(0, 0), button->size()).adjusted(2, 2, -2, -2);
        const CaptionOnGrab caption = ReadCaption(image, inside);
        // Readable on its fill: the theme's light text on yellow or cyan is not
        // (nothing seen at all gives 0).
        QVERIFY2(caption.contrast >= 4.5,
                 qPrintable(QStringLiteral("contrast %1:1").arg(caption.contrast)));
        // A caption too wide for one line wraps onto two.
        QCOMPARE(caption.lines, fits ? 1 : 2);
        // Whole: nothing of it reaches the edge of the inside, where a caption
        // too large for its button is cut off.
        QVERIFY2(inside.adjusted(1, 1, -1, -1).contains(caption.extent),
                 qPrintable(QStringLiteral("caption at (%1,%2 %3x%4)")
                                .arg(caption.extent.x())
                                .arg(caption.extent.y())
                                .arg(caption.extent.width())
                                .arg(caption.extent.height())));
    }

    void LabelsHoldTheirTextAboveTheTextBoxOnAnyDesktop_data() {
        QTest::addColumn<Desktop>("desktop");
        QTest::newRow("defaults") << Desktop::Defaults;
        QTest::newRow("14-point font") << Desktop::LargeFont;
    }

    void LabelsHoldTheirTextAboveTheTextBoxOnAnyDesktop() {
        QFETCH(Desktop, desktop);
        const DesktopUnderTest theme(desktop);
        PanelUnderTest panel;
        // A label cuts off what is taller or wider than its place.
        for (const char* name : {"Label1", "Label2"}) {
            auto* label = panel.Find<QLabel>(QString::fromLatin1(name));
            const QFontMetrics metrics = label->fontMetrics();
            QVERIFY2(metrics.height() <= label->height(), name);
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), name);
        }
        // The text box's line fits inside its 2-pixel frame.
        auto* box = panel.Find<QLineEdit>(QStringLiteral("Text1"));
        QVERIFY(box->fontMetrics().height() <= box->height() - 4);
    }

    void WithTheDefaultFontTheLongCaptionsDoNotFitOneLine() {
        // Without this the wrapping test above could pass on one-line captions alone.
        PanelUnderTest panel;
        auto* button = panel.Find<QPushButton>(QStringLiteral("Initialize"));
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) > button->width() - 10);
    }

    void AssistiveTechnologySeesAWindowWithNamedControls() {
        PanelUnderTest panel;
        panel.Load();

        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&panel.window);
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Veldrin"));

        // The text box is named by the caption over it, and labelled by it.
        QAccessibleInterface* box =
            QAccessible::queryAccessibleInterface(panel.Find<QLineEdit>(QStringLiteral("Text1")));
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("LCD Data"));
        QCOMPARE(box->text(QAccessible::Value), QStringLiteral("Send this data."));
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->object(), panel.Find<QLabel>(QStringLiteral("Label2")));

        // Every button reads out its whole caption, however it is drawn.
        for (QPushButton* button : panel.window.findChildren<QPushButton*>()) {
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(control->role(), QAccessible::Button);
            QCOMPARE(control->text(QAccessible::Name), button->text());
        }
    }

    void LabelsAreTransparentAlignedAndTakeNoMouse() {
        PanelUnderTest panel;
        auto* title = panel.Find<QLabel>(QStringLiteral("Label1"));
        auto* caption = panel.Find<QLabel>(QStringLiteral("Label2"));
        QCOMPARE(title->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(caption->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(title->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(caption->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Label1's bottom rows lie over the frame's top line: the line shows
        // through right of the title's text.
        const QImage image = panel.window.grab().toImage();
        const QColor line = panel.window.palette().color(QPalette::WindowText);
        QCOMPARE(image.pixelColor(140, 24), line);
        QCOMPARE(image.pixelColor(140, 20), panel.window.palette().color(QPalette::Window));
    }

    void FrameIsAThreePixelUnfilledOutlineThatTakesNoClicks() {
        PanelUnderTest panel;
        const QImage image = panel.window.grab().toImage();
        const QColor line = panel.window.palette().color(QPalette::WindowText);
        const QColor surface = panel.window.palette().color(QPalette::Window);
        // Across the left side at a height where no control stands, then
        // down through the top side where none does.
        QCOMPARE(image.pixelColor(7, 80), surface);
        for (int x : {8, 9, 10}) {
            QCOMPARE(image.pixelColor(x, 80), line);
        }
        QCOMPARE(image.pixelColor(11, 80), surface);
        QCOMPARE(image.pixelColor(16, 80), surface); // not filled
        QCOMPARE(image.pixelColor(462, 80), line);   // right side: 462 to 464
        QCOMPARE(image.pixelColor(465, 80), surface);
        QCOMPARE(image.pixelColor(300, 23), surface);
        QCOMPARE(image.pixelColor(300, 26), line);
        QCOMPARE(image.pixelColor(300, 27), surface);
        QCOMPARE(image.pixelColor(300, 134), line); // bottom side: 134 to 136
        QCOMPARE(image.pixelColor(300, 137), surface);

        QVERIFY(panel.window.childAt(9, 80) == nullptr);
    }
};

QTEST_MAIN(PanelLayoutTest)
#include "PanelLayoutTest.moc"
