#pragma once

#include "panel/core/PanelCore.h"
#include "panel/core/PanelLayout.h"
#include "platform/windows/FatalErrorBox.h"

#include "driver/ClockAndCharacterSet.h"
#include "driver/DisplayDriver.h"

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin {

// The test panel as a native Win32 window: six coloured buttons that each run
// one display operation, and a one-line text box whose content "Send LCD
// Data" puts on the display. What each handler runs, the load's steps and the
// end of a run are the panel core's; the window has its controls and turns
// their events into the core's calls.
//
// Buttons and the text box are child windows at the layout's places, scaled
// with the monitor's DPI; the labels and the frame Shape1 are drawn on the
// window's own surface, beneath nothing, so the surface shows around the
// labels' text. The window is created hidden; RunPanel loads and shows it.
class frmMain {
public:
    // Throws std::runtime_error when Windows cannot make the window.
    // The platform's port writer, counter, clock and character set, handed
    // on to the driver; the reporter shows an error that ends the program.
    frmMain(PortWriter& port, HighResolutionCounter& counter,
            ClockAndCharacterSet clockAndCharacterSet, Win32FatalErrorReporter reportFatal);
    ~frmMain();

    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    [[nodiscard]] HWND Handle() const { return window_; }
    // A control by its name ("Send", "Text1", ...), null for the drawn ones.
    [[nodiscard]] HWND Control(std::string_view name) const;
    DisplayDriver& Driver() { return core_.Driver(); }
    // An error has ended the program's run.
    [[nodiscard]] bool Failed() const { return core_.Failed(); }
    // The DPI the controls are placed for.
    [[nodiscard]] UINT Dpi() const { return dpi_; }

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

    // Shows the window centred on the work area of its monitor, the focus on
    // Initialize.
    void ShowCentred();

    // The panel's own keys, taken before the message reaches a control: Tab
    // and Shift+Tab move the focus in the panel's focus order; Enter and
    // Escape run nothing. True when the message was one of them.
    bool HandleKey(const MSG& message);

    // For OwnedWindowProcedure.
    void Attach(HWND window);
    std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();
    void Stop(const char* reason);

private:
    struct Button {
        const panel::ButtonLayout* layout;
        HWND handle = nullptr;
        void (frmMain::*click)();
    };

    void CreateControls();
    // Places every control and makes the font for `dpi`.
    void Arrange(UINT dpi);
    // Sets the window's big or small icon and destroys the one it replaces.
    void SetIcon(WPARAM kind, HICON icon);
    void Paint();
    void OnCommand(WORD id, WORD notification, HWND control);
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    // The text box's whole text, UTF-16.
    [[nodiscard]] std::wstring TextBoxText() const;
    void KeepTextBoxToItsLimit();
    void MoveFocus(bool backwards);
    void Close();
    void ReportFatal(const std::string& message);

    Win32FatalErrorReporter reportFatal_;
    panel::PanelCore core_;
    HWND window_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HWND lastFocus_ = nullptr;
    bool limitingText_ = false;

    // The controls, named as the user and the tests know them, in the order
    // the window creates them.
    std::array<Button, 6> buttons_;
    HWND Text1 = nullptr;
};

} // namespace veldrin
