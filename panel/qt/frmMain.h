#pragma once

#include "panel/core/PanelCore.h"
#include "panel/qt/FatalErrorReporter.h"

#include "driver/ClockAndCharacterSet.h"

#include <QWidget>

#include <memory>

class QCloseEvent;
class QLabel;
class QLineEdit;

namespace veldrin {

class CaptionButton;
class RectangleOutline;

// The test panel: six coloured buttons that each run one display operation,
// and a one-line text box whose content "Send LCD Data" puts on the display.
// What each handler does is the PanelCore's, which owns the DisplayDriver
// that drives the module over the port writer and counter it is given.
//
// Every handler runs its operation to the end on the window's thread; the
// driver's waits are busy waits, so the window takes no event meanwhile. An
// error in a handler ends the program: it is reported through the
// FatalErrorReporter and the event loop is asked to end with status 1.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // The platform's port writer, counter, clock and character set, handed
    // on to the driver; the reporter shows an error that ends the program.
    frmMain(PortWriter& port, HighResolutionCounter& counter,
            ClockAndCharacterSet clockAndCharacterSet,
            FatalErrorReporter reportFatal = MessageBoxErrorReporter(), QWidget* parent = nullptr);

    DisplayDriver& Driver() { return core_.Driver(); }
    // An error has ended the program's run.
    [[nodiscard]] bool Failed() const { return core_.Failed(); }
    // The run has ended: by an error, or the port lines are parked.
    [[nodiscard]] bool Ended() const { return core_.Ended(); }

    // Once `requested` is true the operation running ends after the byte it
    // writes, the port lines are parked and the window closes (see PanelCore).
    void StopWhen(std::function<bool()> requested) { core_.StopWhen(std::move(requested)); }

public slots:
    void TimeDate_Click();
    void Initialize_Click();
    void Send_Click();
    void NewLine_Click();
    void Clear_Click();
    void Home_Click();
    // Prepares the driver's timing and initialises the display; run while the
    // window is still hidden.
    void Form_Load();
    // Parks the port lines. Runs from every way of closing the window; it
    // leaves Cancel unset, so the closing is never refused.
    void Form_Unload(bool& Cancel);

signals:
    // The window has closed, by whatever way.
    void Closed();
    // A handler's display operation has returned or failed: its port writes
    // are all made. Emitted once per handler that ran, the load and the
    // unload included, before the next event is taken.
    void OperationFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FatalErrorReporter reportFatal_;
    panel::PanelCore core_;

    // The controls, named as the user and the tests know them.
    CaptionButton* TimeDate = nullptr;
    CaptionButton* Home = nullptr;
    CaptionButton* Clear = nullptr;
    CaptionButton* NewLine = nullptr;
    QLineEdit* Text1 = nullptr;
    CaptionButton* Send = nullptr;
    CaptionButton* Initialize = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    RectangleOutline* Shape1 = nullptr;
};

} // namespace veldrin
