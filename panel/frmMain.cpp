#include "panel/frmMain.h"

#include "panel/CaptionButton.h"
#include "panel/CharacterLimitValidator.h"
#include "panel/PanelIcon.h"
#include "panel/RectangleOutline.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <exception>
#include <optional>

namespace veldrin {

namespace {

constexpr QColor Magenta(255, 0, 255);
constexpr QColor Yellow(255, 255, 0);
constexpr QColor Cyan(0, 255, 255);

// Characters that the text box takes from the user, typed or pasted.
constexpr int TextCharacters = 32;
constexpr int OutlineLineWidth = 3;

CaptionButton* MakeButton(QWidget* window, const char* name, const QString& caption,
                          const QRect& place, const QColor& background) {
    auto* button = new CaptionButton(caption, window);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // Under the Fusion style the bevel is drawn in the Button role.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, background);
    button->setPalette(palette);
    // Enter and Escape must click nothing: no button is default or cancel.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* window, const char* name, const QString& caption, const QRect& place,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(caption, window);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Transparent: no background of its own, so the window's surface (and the
    // frame's line where it passes) shows around the text; no events either.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

frmMain::frmMain(PortWriter& port, HighResolutionCounter& counter, FatalErrorReporter reportFatal,
                 QWidget* parent)
    : QWidget(parent, Qt::Window), counter_(counter), driver_(port, counter),
      reportFatal_(std::move(reportFatal)) {
    setWindowTitle(QStringLiteral("Veldrin"));
    setWindowIcon(PanelIcon());
    resize(474, 145);

    // The controls in their order of creation, each at a fixed place and size
    // in pixels. There is no layout: resizing the window moves nothing.
    TimeDate =
        MakeButton(this, "TimeDate", QStringLiteral("Display Time"), {376, 88, 73, 33}, Magenta);
    connect(TimeDate, &QPushButton::clicked, this, &frmMain::TimeDate_Click);

    Home = MakeButton(this, "Home", QStringLiteral("Home LCD"), {112, 88, 73, 33}, Magenta);
    connect(Home, &QPushButton::clicked, this, &frmMain::Home_Click);

    Clear = MakeButton(this, "Clear", QStringLiteral("Clear LCD"), {200, 88, 73, 33}, Magenta);
    connect(Clear, &QPushButton::clicked, this, &frmMain::Clear_Click);

    NewLine = MakeButton(this, "NewLine", QStringLiteral("New Line"), {288, 88, 73, 33}, Magenta);
    connect(NewLine, &QPushButton::clicked, this, &frmMain::NewLine_Click);

    // Empty until the load fills it; nothing reacts to its changes or keys.
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(24, 48, 337, 19);
    Text1->setValidator(new CharacterLimitValidator(TextCharacters, Text1));

    Send = MakeButton(this, "Send", QStringLiteral("Send LCD Data"), {376, 40, 73, 33}, Yellow);
    connect(Send, &QPushButton::clicked, this, &frmMain::Send_Click);

    Initialize =
        MakeButton(this, "Initialize", QStringLiteral("Initialize LCD"), {24, 88, 73, 33}, Cyan);
    connect(Initialize, &QPushButton::clicked, this, &frmMain::Initialize_Click);

    Label2 =
        MakeLabel(this, "Label2", QStringLiteral("LCD Data"), {24, 32, 337, 17}, Qt::AlignHCenter);
    Label1 =
        MakeLabel(this, "Label1", QStringLiteral("Veldrin Tests"), {16, 8, 129, 17}, Qt::AlignLeft);

    // The frame around the controls is a drawing on the window's surface:
    // beneath everything else.
    Shape1 = new RectangleOutline(OutlineLineWidth, this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(8, 24, 457, 113);
    Shape1->lower();

    setTabOrder(Initialize, Send);
    setTabOrder(Send, Text1);
    setTabOrder(Text1, NewLine);
    setTabOrder(NewLine, Clear);
    setTabOrder(Clear, Home);
    setTabOrder(Home, TimeDate);
    // Given when the window is first shown, so Space then runs Initialize_Click.
    Initialize->setFocus();
}

void frmMain::TimeDate_Click() {
    RunHandler(QStringLiteral("showing the time and date"), [this] { driver_.ShowTimeAndDate(); });
}

void frmMain::Initialize_Click() {
    RunHandler(QStringLiteral("initialising the display"), [this] { driver_.InitializeDisplay(); });
}

void frmMain::Send_Click() {
    RunHandler(QStringLiteral("sending the text box to the display"), [this] {
        // One element per character: a surrogate pair becomes one code point.
        driver_.PendingText = Text1->text().toStdU32String();
        driver_.ClearDisplay();
        driver_.WriteText();
    });
}

void frmMain::NewLine_Click() {
    RunHandler(QStringLiteral("moving the cursor to line two"),
               [this] { driver_.MoveToLineTwo(); });
}

void frmMain::Clear_Click() {
    RunHandler(QStringLiteral("clearing the display"), [this] { driver_.ClearDisplay(); });
}

void frmMain::Home_Click() {
    RunHandler(QStringLiteral("sending the cursor home"), [this] { driver_.ReturnHome(); });
}

void frmMain::Form_Load() {
    RunHandler(QStringLiteral("initialising the display at start-up"), [this] {
        // The call's success report is not examined: every counter in use
        // reports its frequency.
        static_cast<void>(counter_.QueryPerformanceFrequency(&driver_.CounterFrequency));
        // Above the 37 us that each instruction and character takes at 270 kHz.
        driver_.StrobeDelayUs = 40;
        // Clear and home take 1.52 ms at 270 kHz, 1.64 ms at 250 kHz.
        driver_.SettleDelayUs = 1640;
        // Waited twice before the first instruction: more than the 40 ms a
        // module powered from 2.7 V needs.
        driver_.PowerUpDelayUs = 25000;
        Text1->setText(QStringLiteral("Send this data."));
        driver_.InitializeDisplay();
    });
}

void frmMain::Form_Unload(bool& /*Cancel*/) {
    RunHandler(QStringLiteral("parking the port lines"), [this] { driver_.ParkPort(); });
}

void frmMain::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    event->setAccepted(!cancel);
    if (event->isAccepted()) {
        emit Closed();
    }
}

void frmMain::RunHandler(const QString& action, const std::function<void()>& work) {
    // After a failure nothing runs: not another button, not the parking at
    // closing, so the port lines stay as the failing write left them.
    if (failed_) {
        return;
    }
    std::optional<QString> error;
    try {
        work();
    } catch (const std::exception& exception) {
        // The driver's and the port writer's texts name the error and, where
        // one is known, the remedy.
        error = QString::fromUtf8(exception.what());
    } catch (...) {
        error = QStringLiteral("An error of unknown kind was raised.");
    }
    emit OperationFinished();
    if (error) {
        Fail(action, *error);
    }
}

void frmMain::Fail(const QString& action, const QString& error) {
    // Marked first: events handled while the message box is up run nothing.
    failed_ = true;
    reportFatal_(QStringLiteral("Veldrin stopped while %1.\n\n%2\n\nThe program ends now and "
                                "leaves the display and the port lines as they are.")
                     .arg(action, error));
    // Ends the event loop if it runs; before it, RunPanel sees Failed().
    QCoreApplication::exit(1);
}

} // namespace veldrin
