#include "panel/qt/frmMain.h"

#include "panel/core/PanelLayout.h"
#include "panel/qt/AccessibleWindowRole.h"
#include "panel/qt/CaptionButton.h"
#include "panel/qt/CharacterLimitValidator.h"
#include "panel/qt/PanelIcon.h"
#include "panel/qt/QtRect.h"
#include "panel/qt/RectangleOutline.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

namespace veldrin {

namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor Colour(const panel::Rgb& rgb) {
    return {rgb.red, rgb.green, rgb.blue};
}

CaptionButton* MakeButton(QWidget* window, const panel::ButtonLayout& layout) {
    auto* button = new CaptionButton(Text(layout.caption), window);
    button->setObjectName(Text(layout.name));
    button->setGeometry(ToQRect(layout.place));
    // Under the Fusion style the bevel is drawn in the Button role. The
    // caption's colour goes with the fill, not with the desktop's theme: a
    // dark theme's light text would vanish on yellow and cyan.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, Colour(layout.background));
    palette.setColor(QPalette::ButtonText, Colour(panel::CaptionColour));
    button->setPalette(palette);
    // Enter and Escape must click nothing: no button is default or cancel.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* window, const panel::LabelLayout& layout) {
    auto* label = new QLabel(Text(layout.caption), window);
    label->setObjectName(Text(layout.name));
    label->setGeometry(ToQRect(layout.place));
    const Qt::Alignment across =
        layout.alignment == panel::LabelAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(across | Qt::AlignVCenter);
    // Transparent: no background of its own, so the window's surface (and the
    // frame's line where it passes) shows around the text; no events either.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

frmMain::frmMain(PortWriter& port, HighResolutionCounter& counter,
                 ClockAndCharacterSet clockAndCharacterSet, FatalErrorReporter reportFatal,
                 QWidget* parent)
    : QWidget(parent, Qt::Window), reportFatal_(std::move(reportFatal)),
      core_(
          port, counter,
          [this](const std::string& message) {
              reportFatal_(QString::fromStdString(message));
              // Ends the event loop if it runs; before it, RunPanel sees Failed().
              QCoreApplication::exit(1);
          },
          std::move(clockAndCharacterSet.clock), std::move(clockAndCharacterSet.characterSet)) {
    InstallAccessibleWindowRole<frmMain>();
    core_.SetOperationFinished([this] { emit OperationFinished(); });
    // The core has parked the lines already; the closing's unload finds
    // nothing left to do.
    core_.SetStopped([this] { close(); });
    setWindowTitle(Text(panel::WindowCaption));
    setWindowIcon(PanelIcon());
    resize(panel::ClientWidth, panel::ClientHeight);
    // The controls inherit the window's type size, set in pixels like their
    // places, so a larger desktop font cannot outgrow them; the face stays
    // the desktop's.
    QFont type = font();
    type.setPixelSize(panel::FontPixels);
    setFont(type);

    // The controls in their order of creation, each at a fixed place and size
    // in pixels. There is no layout: resizing the window moves nothing.
    TimeDate = MakeButton(this, panel::TimeDateButton);
    connect(TimeDate, &QPushButton::clicked, this, &frmMain::TimeDate_Click);

    Home = MakeButton(this, panel::HomeButton);
    connect(Home, &QPushButton::clicked, this, &frmMain::Home_Click);

    Clear = MakeButton(this, panel::ClearButton);
    connect(Clear, &QPushButton::clicked, this, &frmMain::Clear_Click);

    NewLine = MakeButton(this, panel::NewLineButton);
    connect(NewLine, &QPushButton::clicked, this, &frmMain::NewLine_Click);

    // Empty until the load fills it; nothing reacts to its changes or keys.
    Text1 = new QLineEdit(this);
    Text1->setObjectName(Text(panel::TextBoxName));
    Text1->setGeometry(ToQRect(panel::TextBoxPlace));
    Text1->setValidator(new CharacterLimitValidator(panel::TextCharacters, Text1));

    Send = MakeButton(this, panel::SendButton);
    connect(Send, &QPushButton::clicked, this, &frmMain::Send_Click);

    Initialize = MakeButton(this, panel::InitializeButton);
    connect(Initialize, &QPushButton::clicked, this, &frmMain::Initialize_Click);

    Label2 = MakeLabel(this, panel::Label2Layout);
    // The caption over the text box names it for assistive technology. It has
    // no access key, so the buddy adds no shortcut.
    Label2->setBuddy(Text1);
    Label1 = MakeLabel(this, panel::Label1Layout);

    // The frame around the controls is a drawing on the window's surface:
    // beneath everything else.
    Shape1 = new RectangleOutline(panel::OutlineLineWidth, this);
    Shape1->setObjectName(Text(panel::OutlineName));
    Shape1->setGeometry(ToQRect(panel::OutlinePlace));
    Shape1->lower();

    QWidget* previous = nullptr;
    for (const std::string_view name : panel::FocusOrder) {
        auto* next = findChild<QWidget*>(Text(name), Qt::FindDirectChildrenOnly);
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
    // Given when the window is first shown, so Space then runs Initialize_Click.
    findChild<QWidget*>(Text(panel::FocusOrder.front()), Qt::FindDirectChildrenOnly)->setFocus();
}

void frmMain::TimeDate_Click() {
    core_.TimeDate();
}

void frmMain::Initialize_Click() {
    core_.Initialize();
}

void frmMain::Send_Click() {
    // One element per character: a surrogate pair becomes one code point.
    core_.Send(Text1->text().toStdU32String());
}

void frmMain::NewLine_Click() {
    core_.NewLine();
}

void frmMain::Clear_Click() {
    core_.Clear();
}

void frmMain::Home_Click() {
    core_.Home();
}

void frmMain::Form_Load() {
    core_.Load([this](std::u32string_view text) {
        Text1->setText(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())));
    });
}

void frmMain::Form_Unload(bool& /*Cancel*/) {
    core_.Unload();
}

void frmMain::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    event->setAccepted(!cancel);
    if (event->isAccepted()) {
        emit Closed();
    }
}

} // namespace veldrin
